// The process's heap as picture work needs it.
#pragma once

namespace imaging {

// Pictures of one size are made and dropped over and over: every code of a
// series, every redraw. glibc gives the memory above the top of its heap
// back to the system as soon as it is free and faults it in again, page by
// page, for the next picture, which costs more than drawing it. This keeps
// a pad of 16 MB at the top of the heap instead (once per process; later
// calls do nothing).
void keep_picture_memory();

}  // namespace imaging
