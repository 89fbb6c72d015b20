// Picture files of every format the program opens (PNG, JPEG, TIFF).
#include "fuzz.h"
#include "imaging/open.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MemFile f(std::string(reinterpret_cast<const char*>(data), size));
  return fuzz::run([&] {
    imaging::Picture p = imaging::open_picture(f.path());
    if (p.data.size() != static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * imaging::channels(p.mode))
      fuzz::broken("a picture whose samples do not match its size");
  });
}
