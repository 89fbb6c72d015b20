/*
 * Reads a file and picks the decoder by its leading bytes, not its name. PNG and JPEG errors leave
 * with the path attached; unrecognised bytes end in an IOError.
 */
#include "imaging/open.h"

#include "imaging/jpeg_io.h"
#include "imaging/png_io.h"
#include "imaging/tiff_io.h"
#include "tools/errors.h"
#include "tools/files.h"

namespace imaging {

Picture open_picture(const std::string& path) {
  // Read before the try block, whose handler covers the two in-memory decoders.
  const std::string bytes = tools::read_file(path);
  try {
    if (is_png(bytes)) return decode_png(bytes);
    if (is_jpeg(bytes)) return decode_jpeg(bytes);
  } catch (tools::IOError& e) {
    if (!e.filename) e.filename = path;
    throw;
  }
  // libtiff reads from the file itself.
  if (is_tiff(bytes)) return read_tiff(path);
  tools::IOError e("cannot identify image file '" + path + "'");
  e.filename = path;
  throw e;
}

}  // namespace imaging
