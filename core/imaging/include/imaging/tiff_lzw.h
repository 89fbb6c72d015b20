// The LZW coding of TIFF strips, written here because libtiff's encoder takes
// every byte through its hash table: rendered codes are long runs of equal
// pixels, which horizontal differencing turns into long runs of zero bytes,
// and this encoder crosses such a run a whole dictionary string at a time.
// The output is ordinary TIFF LZW (codes written high bit first, clear code
// 256 at the start, end-of-information 257 at the end, code widths 9 to 12
// bits switched one code early), which every TIFF reader decodes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace imaging {

// Codes strips one after the other, keeping its tables between them.
class TiffLzwEncoder {
 public:
  TiffLzwEncoder();
  ~TiffLzwEncoder();
  TiffLzwEncoder(const TiffLzwEncoder&) = delete;
  TiffLzwEncoder& operator=(const TiffLzwEncoder&) = delete;
  // One strip's samples as one LZW stream; the result is appended to `out`.
  void encode(const uint8_t* data, size_t size, std::string& out);

 private:
  struct Tables;
  std::unique_ptr<Tables> tables_;
};


// Horizontal differencing of 8-bit samples (TIFF predictor 2) for `rows` rows
// of `width` pixels with `samples` samples each: every sample but those of a
// row's first pixel becomes its difference to the same sample of the pixel
// before, modulo 256. `out` holds rows × width × samples bytes.
void tiff_predict_rows(const uint8_t* in, uint8_t* out, size_t rows, size_t width, size_t samples);

}  // namespace imaging
