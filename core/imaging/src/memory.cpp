/*
 * Raises malloc's top padding to 16 MiB, once per process.
 */
#include "imaging/memory.h"

#include <malloc.h>

#include <mutex>

namespace imaging {

void keep_picture_memory() {
  static std::once_flag once;
  std::call_once(once, [] { mallopt(M_TOP_PAD, 16 << 20); });
}

}  // namespace imaging
