/*
 * Converts between TIFF data and Picture through libtiff, for files on disk and for bytes in
 * memory. Reading has two stages: read_raster decodes strips or tiles into a TiffRaster that keeps
 * the stored sample type, and to_picture reduces that to an 8-bit picture. Files and memory differ
 * in how the libtiff handle is opened; after that they share read_raster and write_picture. Each
 * handle reports errors into a Messages record, which has to outlive it and supplies the text of
 * the exceptions thrown. When writing, LZW strips are coded here and stored raw, while the other
 * strips go through libtiff's encoders.
 */
#include "imaging/tiff_io.h"

#include <tiffio.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

#include "imaging/png_io.h"  // kMaxPixels
#include "imaging/tiff_lzw.h"
#include "tools/errors.h"
#include "tools/files.h"

namespace imaging {

namespace {

// Collects libtiff's messages for one open file, so that they become the
// error text instead of console output.
struct Messages {
  std::string first;
  int count = 0;
};

int on_tiff_error(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* m = static_cast<Messages*>(user);
  // Counts every error but keeps the text of the first, since later ones may just follow from it.
  // Text beyond 1023 characters is cut off, and an empty message falls back to the module name.
  if (m && m->count++ == 0) {
    char buf[1024];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    m->first = buf;
    if (m->first.empty() && module) m->first = module;
  }
  return 1;  // handled: nothing goes to stderr
}
// Warnings are dropped without being recorded, so one can never turn up as the text of a later
// error.
int on_tiff_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};
// TIFFClose also closes the descriptor that was given to TIFFFdOpenExt, so after a successful open
// nobody else may close it.
struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// The error handler keeps the address of msgs, so the record must stay in place for as long as a
// handle opened with these options is in use. The allocation cap stops a damaged file from making
// libtiff request a huge block.
std::unique_ptr<TIFFOpenOptions, OptionsDeleter> make_options(Messages& msgs) {
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> o(TIFFOpenOptionsAlloc());
  if (!o) throw tools::MemoryError("cannot start the TIFF library");
  TIFFOpenOptionsSetErrorHandlerExtR(o.get(), on_tiff_error, &msgs);
  TIFFOpenOptionsSetWarningHandlerExtR(o.get(), on_tiff_warning, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(o.get(), static_cast<tmsize_t>(kMaxTiffBytes));
  return o;
}

[[noreturn]] void fail_read(const Messages& m, const std::string& path, const char* fallback) {
  // What libtiff reported takes precedence; the fallback is used when it failed without a message.
  tools::IOError e(m.first.empty() ? std::string(fallback) : m.first);
  if (!path.empty()) e.filename = path;  // none for bytes in memory
  throw e;
}

// a * b * ... without overflow, or -1 when it leaves the 64-bit range.
long long checked_product(std::initializer_list<long long> factors) {
  unsigned long long r = 1;
  for (long long f : factors) {
    // A negative factor would turn into a huge value in the unsigned multiplication, so it is
    // refused first. A zero factor gives 0, not an error.
    if (f < 0) return -1;
    if (__builtin_mul_overflow(r, static_cast<unsigned long long>(f), &r)) return -1;
  }
  // Products from 2^63 to 2^64 - 1 pass the unsigned overflow check but do not fit the signed
  // result.
  return r > static_cast<unsigned long long>(INT64_MAX) ? -1 : static_cast<long long>(r);
}

// Unpacks one packed row of `count` samples of `bits` bits (big-endian bit
// order, as TIFF stores them) to one byte a sample; depths of 8 and more are copied.
void unpack_row(const uint8_t* src, uint8_t* dst, size_t count, int bits, int bytesPerSample) {
  if (bits >= 8) {
    std::memcpy(dst, src, count * static_cast<size_t>(bytesPerSample));
    return;
  }
  // This path relies on a depth of 1, 2 or 4, which divides 8: no sample crosses a byte and the
  // shift never drops below 0. At 4 bits the byte 0xA7 yields 0xA with shift 4, then 7 with shift
  // 0.
  const unsigned mask = (1u << bits) - 1u;
  size_t bit = 0;
  for (size_t i = 0; i < count; ++i, bit += static_cast<size_t>(bits)) {
    unsigned byte = src[bit >> 3];
    unsigned shift = 8u - static_cast<unsigned>(bits) - static_cast<unsigned>(bit & 7);
    dst[i] = static_cast<uint8_t>((byte >> shift) & mask);
  }
}

// A sample of type T from bytes in host order that need not be aligned.
template <class T>
T load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// An integer sample as a number: signed for sample format 2, else unsigned.
template <class U>
double integer_value(const uint8_t* p, int sampleFormat) {
  const U v = load<U>(p);
  // The same bits are read either way: the byte 0xFE is 254 unsigned and -2 signed. 64-bit values
  // beyond 2^53 may be rounded by the conversion to double.
  return sampleFormat == 2 ? static_cast<double>(static_cast<std::make_signed_t<U>>(v)) : static_cast<double>(v);
}

}  // namespace

// The index counts samples, not pixels: sample c of pixel (x, y) is at (y * width + x) *
// samplesPerPixel + c. It must lie inside the raster.
double TiffRaster::value(size_t i) const {
  const uint8_t* p = data.data() + i * static_cast<size_t>(bytes_per_sample());
  switch (bytes_per_sample()) {
    case 1: return integer_value<uint8_t>(p, sampleFormat);
    case 2: return integer_value<uint16_t>(p, sampleFormat);
    case 4: return sampleFormat == 3 ? load<float>(p) : integer_value<uint32_t>(p, sampleFormat);
    case 8: return sampleFormat == 3 ? load<double>(p) : integer_value<uint64_t>(p, sampleFormat);
  }
  return 0;
}

// Reduces a sample modulo 256 instead of clamping or scaling it. The float 300.7 is cut to 300 and
// gives 44; -1.5 is cut to -1 and gives 255.
uint8_t TiffRaster::wrapped_u8(size_t i) const {
  if (sampleFormat == 3) {
    double d = value(i);
    // Converting a double outside the int64_t range is undefined, so the limit sits just under
    // 2^63. NaN, infinities and larger magnitudes give 0.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(d) & 0xFF);
  }
  // Integers: the lowest byte of the value (two's complement for signed ones).
  const uint8_t* p = data.data() + i * static_cast<size_t>(bytes_per_sample());
  switch (bytes_per_sample()) {
    case 1: return *p;
    case 2: return static_cast<uint8_t>(load<uint16_t>(p) & 0xFF);
    case 4: return static_cast<uint8_t>(load<uint32_t>(p) & 0xFF);
    case 8: return static_cast<uint8_t>(load<uint64_t>(p) & 0xFF);
  }
  return 0;
}

namespace {

// A TIFF file in memory for libtiff's client interface: read from `in`, or
// written into `out`, with one position for both.
struct MemoryFile {
  // One of the two pointers is set and decides the direction. The strings belong to the caller and
  // must outlive the libtiff handle.
  const std::string* in = nullptr;
  std::string* out = nullptr;
  uint64_t pos = 0;
  uint64_t size() const { return in ? in->size() : out->size(); }
};

tmsize_t mem_read(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  if (!f->in || n < 0) return -1;
  // A seek may have left the position past the end; returning here keeps the subtraction below
  // from wrapping. A request that crosses the end gets the bytes that remain.
  if (f->pos >= f->size()) return 0;
  const uint64_t k = std::min<uint64_t>(static_cast<uint64_t>(n), f->size() - f->pos);
  std::memcpy(buf, f->in->data() + f->pos, k);
  f->pos += k;
  return static_cast<tmsize_t>(k);
}

tmsize_t mem_write(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  if (!f->out || n < 0) return -1;
  const uint64_t end = f->pos + static_cast<uint64_t>(n);
  // The cap is tested before the string grows, so a refused write changes nothing.
  if (end > static_cast<uint64_t>(kMaxTiffBytes) * 2) return -1;
  // Grows the string only when the write passes its end; a gap left by an earlier seek is filled
  // with zeros. With 100 bytes held, writing 4 at position 8 keeps the size at 100 and moves the
  // position to 12.
  if (end > f->out->size()) f->out->resize(end);
  std::memcpy(f->out->data() + f->pos, buf, static_cast<size_t>(n));
  f->pos = end;
  return n;
}

toff_t mem_seek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : f->size();
  uint64_t to = base + off;  // libtiff seeks forward only, past the end when writing
  // A refused seek leaves the position as it was.
  if (to > static_cast<uint64_t>(kMaxTiffBytes) * 2) return static_cast<toff_t>(-1);
  f->pos = to;
  return to;
}

// There is nothing to release: MemoryTiff owns the record, and the strings belong to the callers.
int mem_close(thandle_t) { return 0; }
toff_t mem_size(thandle_t h) { return static_cast<MemoryFile*>(h)->size(); }
// Returning 0 tells libtiff that no mapping is available, so it reads through mem_read.
int mem_map(thandle_t, void**, toff_t*) { return 0; }
void mem_unmap(thandle_t, void*, toff_t) {}

TiffPtr open_memory(MemoryFile& f, const char* mode, TIFFOpenOptions* opts) {
  return TiffPtr(TIFFClientOpenExt("memory", mode, &f, mem_read, mem_write, mem_seek, mem_close, mem_size, mem_map,
                                   mem_unmap, opts));
}

// libtiff on bytes in memory, read from `in` or written into `out`, its
// messages collected.
struct MemoryTiff {
  // The member order matters. Members are destroyed in reverse, so tif closes first, while the
  // file record and messages it may still use exist. Both opts and tif hold addresses of members,
  // so an object must not be moved once built.
  MemoryFile file;
  Messages msgs;
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> opts;
  TiffPtr tif;
  MemoryTiff(const std::string* in, std::string* out) : opts(make_options(msgs)) {
    file.in = in;
    file.out = out;
    // The m in the mode turns off memory mapping, in keeping with mem_map.
    tif = open_memory(file, in ? "rm" : "w", opts.get());
    if (!tif) fail_read(msgs, "", in ? "cannot read TIFF data" : "cannot write TIFF data");
  }
};

TiffRaster read_raster(TIFF* t, const Messages& msgs, const std::string& path);
Picture to_picture(TiffRaster r, const std::string& path);
void write_picture(TIFF* t, const Messages& msgs, const std::string& path, const Picture& pic,
                   const TiffWriteOptions& opts);

// Runs before any output is opened, so a bad argument leaves nothing behind. The size test matters
// because write_picture computes row addresses without checking them, and the level is tested even
// when Deflate is not chosen.
void check_writable(const Picture& pic, const TiffWriteOptions& opts) {
  if (pic.width <= 0 || pic.height <= 0) throw tools::ValueError("cannot write an empty picture as TIFF");
  if (pic.data.size() != static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height) * pic.bands())
    throw tools::ValueError("picture data does not match its size");
  if (opts.deflateLevel < 1 || opts.deflateLevel > 9) throw tools::ValueError("Deflate level must be 1 to 9");
}

}  // namespace

// Looks at the first four bytes only, so a match does not mean that the rest can be decoded. The
// version number follows the file's byte order, hence its different place in the two patterns.
bool is_tiff(const std::string& b) {
  // Classic TIFF (42) and BigTIFF (43), either byte order.
  return b.size() >= 4 && ((b[0] == 'I' && b[1] == 'I' && (b[2] == 42 || b[2] == 43) && b[3] == 0) ||
                           (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && (b[3] == 42 || b[3] == 43)));
}

TiffRaster read_tiff_raster(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // errno is saved at once because later library calls may overwrite it.
    int err = errno;
    throw tools::IOError(err, std::strerror(err), path);
  }
  Messages msgs;
  auto opts = make_options(msgs);
  // From here on the handle owns the descriptor, and leaving the function closes both, whether by
  // return or by exception.
  TiffPtr tif(TIFFFdOpenExt(fd, path.c_str(), "r", opts.get()));
  if (!tif) {
    ::close(fd);  // TIFFFdOpen leaves the descriptor open when it fails
    fail_read(msgs, path, "cannot read TIFF file");
  }
  return read_raster(tif.get(), msgs, path);
}

// The bytes are read in place, not copied, and are needed only until the call returns. Errors
// carry no path.
Picture decode_tiff(const std::string& bytes) {
  MemoryTiff m(&bytes, nullptr);
  return to_picture(read_raster(m.tif.get(), m.msgs, ""), "");
}

std::string encode_tiff(const Picture& pic, const TiffWriteOptions& opts) {
  check_writable(pic, opts);
  std::string out;
  // m writes through a pointer to out, so out is declared first and outlives it.
  MemoryTiff m(nullptr, &out);
  write_picture(m.tif.get(), m.msgs, "", pic, opts);
  m.tif.reset();  // writes what libtiff still holds
  return out;
}

namespace {

TiffRaster read_raster(TIFF* t, const Messages& msgs, const std::string& path) {
  uint32_t w = 0, h = 0;
  uint16_t spp = 1, bits = 1, fmt = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG, photo = 0;
  // A missing size tag leaves 0, which leads to the empty raster below. Tags read with the
  // defaulted call get libtiff's standard value when the file omits them.
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &fmt);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);

  TiffRaster r;
  // -1 marks a missing tag; to_picture then refuses the raster, while callers of read_tiff_raster
  // can still use its samples.
  r.photometric = TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo) ? photo : -1;
  uint16_t nExtra = 0;
  uint16_t* extra = nullptr;
  if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &nExtra, &extra) && extra) r.extraSamples.assign(extra, extra + nExtra);
  if (w == 0 || h == 0 || spp == 0) return r;  // no picture data: an empty raster

  if (!(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 32 || bits == 64))
    throw tools::ValueError("TIFF files with " + std::to_string(bits) + " bits per sample are not supported");
  if (fmt != SAMPLEFORMAT_UINT && fmt != SAMPLEFORMAT_INT && fmt != SAMPLEFORMAT_IEEEFP)
    throw tools::ValueError("TIFF sample format " + std::to_string(fmt) + " is not supported");
  if (fmt == SAMPLEFORMAT_IEEEFP && bits != 32 && bits != 64)
    throw tools::ValueError("TIFF floating-point samples of " + std::to_string(bits) + " bits are not supported");
  uint16_t subX = 1, subY = 1;
  // Subsampled chroma is not stored as one full set of samples per pixel, so the row arithmetic
  // below would not hold. libtiff reports 2 x 2 when the tag is absent, so such files are refused
  // too.
  if (photo == PHOTOMETRIC_YCBCR && TIFFGetFieldDefaulted(t, TIFFTAG_YCBCRSUBSAMPLING, &subX, &subY) &&
      (subX != 1 || subY != 1))
    throw tools::ValueError("subsampled YCbCr TIFF files are not supported");

  r.width = static_cast<int>(w);
  r.height = static_cast<int>(h);
  r.samplesPerPixel = spp;
  r.bitsPerSample = bits;
  r.sampleFormat = fmt;
  const int bps = r.bytes_per_sample();
  // Either product is -1 on overflow, which the test below treats as too large. The limits are
  // enforced before any pixel memory is allocated, and total is the unpacked size, not the size in
  // the file.
  long long pixels = checked_product({w, h});
  long long total = checked_product({w, h, spp, bps});
  if (pixels < 0 || pixels > kMaxPixels || w > INT32_MAX || h > INT32_MAX || total < 0 || total > kMaxTiffBytes)
    throw tools::ValueError("TIFF picture too large: " + std::to_string(w) + " x " + std::to_string(h) + " pixels, " +
                            std::to_string(spp) + " samples of " + std::to_string(bits) + " bits");

  // Strips or tiles that share their bytes let a small file describe a huge
  // picture (every strip pointing at the same data): together they must fit
  // in the file.
  {
    const uint64_t fileSize = TIFFGetSizeProc(t)(TIFFClientdata(t));
    const uint32_t n = TIFFIsTiled(t) ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    uint64_t sum = 0;
    // Stops as soon as the sum exceeds the file. Three strips of 400 bytes in a file of 1000 reach
    // 1200 and are refused, even if each one lies inside the file.
    for (uint32_t i = 0; i < n && sum <= fileSize; ++i) sum += TIFFGetStrileByteCount(t, i);
    if (sum > fileSize) {
      tools::IOError e("TIFF strips or tiles overlap or run past the end of the file");
      if (!path.empty()) e.filename = path;
      throw e;
    }
  }

  if (photo == PHOTOMETRIC_PALETTE && bits <= 16) {
    uint16_t *cr = nullptr, *cg = nullptr, *cb = nullptr;
    if (TIFFGetField(t, TIFFTAG_COLORMAP, &cr, &cg, &cb) && cr && cg && cb) {
      // The map is kept as all reds, then all greens, then all blues. At 8 bits each run has 256
      // entries, so the green of index 5 is at 261. The arrays belong to libtiff and are copied.
      size_t n = size_t{1} << bits;
      r.colormap.reserve(3 * n);
      r.colormap.insert(r.colormap.end(), cr, cr + n);
      r.colormap.insert(r.colormap.end(), cg, cg + n);
      r.colormap.insert(r.colormap.end(), cb, cb + n);
    }
  }

  // With separate planes each strip or tile holds a single sample kind, so RGB becomes 3 planes of
  // 1 sample. A single-sample picture is laid out the same either way and takes the simpler path.
  const bool contig = planar == PLANARCONFIG_CONTIG || spp == 1;
  const int planes = contig ? 1 : spp;
  const int sppPlane = contig ? spp : 1;
  const size_t rowSamples = static_cast<size_t>(w) * static_cast<size_t>(sppPlane);
  // Each stored row starts on a byte boundary, so the bit count is rounded up: 10 samples of 1 bit
  // take 2 bytes.
  const size_t rowPacked = (rowSamples * bits + 7) / 8;  // bytes of one stored row of one plane
  const size_t rowBytes = rowSamples * static_cast<size_t>(bps);  // unpacked
  const size_t pixelBytes = static_cast<size_t>(spp) * static_cast<size_t>(bps);
  const size_t sampleBytes = static_cast<size_t>(bps);

  // Scatters one unpacked row of plane `plane` into the interleaved output.
  std::vector<uint8_t> rowBuf(rowBytes);
  // grow must already have added row y, as nothing here extends the data. nx may be less than the
  // tile width, which leaves out the padding at the right edge.
  auto store_row = [&](uint32_t y, int plane, const uint8_t* packed, uint32_t x0, uint32_t nx) {
    size_t count = static_cast<size_t>(nx) * static_cast<size_t>(sppPlane);
    unpack_row(packed, rowBuf.data(), count, bits, bps);
    uint8_t* out = r.data.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * pixelBytes;
    if (contig) {
      std::memcpy(out + static_cast<size_t>(x0) * pixelBytes, rowBuf.data(), count * sampleBytes);
    } else {
      // Each sample goes to its plane's slot in the pixel. For 16-bit RGB, x = 2 in plane 1 lands
      // at 2 * 6 + 1 * 2 = 14.
      for (uint32_t x = 0; x < nx; ++x)
        std::memcpy(out + static_cast<size_t>(x0 + x) * pixelBytes + static_cast<size_t>(plane) * sampleBytes,
                    rowBuf.data() + static_cast<size_t>(x) * sampleBytes, sampleBytes);
    }
  };

  // Grows the picture by `rows` rows, doubling the capacity but never past
  // the whole picture's size.
  auto grow = [&](uint32_t rows) {
    size_t want = r.data.size() + static_cast<size_t>(rows) * static_cast<size_t>(w) * pixelBytes;
    // With total 1000, capacity 600 and want 700, doubling gives 1200 and the cap brings it down
    // to 1000.
    if (want > r.data.capacity()) r.data.reserve(std::min(static_cast<size_t>(total), std::max(want, 2 * r.data.capacity())));
    r.data.resize(want);
  };

  if (TIFFIsTiled(t)) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
    tmsize_t tileSize = TIFFTileSize(t);
    if (tw == 0 || th == 0 || tileSize <= 0) fail_read(msgs, path, "invalid TIFF tile layout");
    const size_t tileRowPacked = (static_cast<size_t>(tw) * static_cast<size_t>(sppPlane) * bits + 7) / 8;
    // Makes sure that the rows store_row reads later lie inside the tile buffer.
    if (tileRowPacked * th > static_cast<size_t>(tileSize)) fail_read(msgs, path, "invalid TIFF tile layout");
    // Uninitialised: pages are committed only as libtiff decodes into them.
    std::unique_ptr<uint8_t[]> tile(new uint8_t[static_cast<size_t>(tileSize)]);
    // The picture grows by one band of tile rows at a time (every plane of it
    // read first), so a damaged file that claims a huge picture fails at its
    // first missing tile, not after the whole size was allocated.
    // Bits below 8 are packed per tile row, so unpacking needs the tile row's own start.
    for (uint32_t ty = 0; ty < h; ty += th) {
      // The last band may be cut short: with h 600 and th 256 the bands start at 0, 256 and 512,
      // and the last keeps 88 rows.
      uint32_t ny = std::min(th, h - ty);
      grow(ny);
      for (int plane = 0; plane < planes; ++plane)
        for (uint32_t tx = 0; tx < w; tx += tw) {
          uint32_t idx = TIFFComputeTile(t, tx, ty, 0, static_cast<uint16_t>(plane));
          if (TIFFReadEncodedTile(t, idx, tile.get(), tileSize) < 0) fail_read(msgs, path, "cannot read TIFF tile");
          uint32_t nx = std::min(tw, w - tx);
          for (uint32_t y = 0; y < ny; ++y) store_row(ty + y, plane, tile.get() + y * tileRowPacked, tx, nx);
        }
    }
  } else {
    uint32_t rps = h;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rps);
    // An absent tag means one strip for the whole picture and arrives as a huge number. Limiting
    // it to h also keeps the rounding sum below from overflowing.
    if (rps == 0 || rps > h) rps = h;
    tmsize_t stripSize = TIFFStripSize(t);
    if (stripSize <= 0 || rowPacked * rps > static_cast<size_t>(stripSize))
      fail_read(msgs, path, "invalid TIFF strip layout");
    const uint32_t stripsPerPlane = (h + rps - 1) / rps;
    // Strips are numbered plane after plane: with 4 strips per plane, strip 1 of plane 2 is number
    // 9. The file must have them all before any is read.
    if (static_cast<uint64_t>(stripsPerPlane) * planes > TIFFNumberOfStrips(t))
      fail_read(msgs, path, "TIFF file lacks strips");
    std::unique_ptr<uint8_t[]> strip(new uint8_t[static_cast<size_t>(stripSize)]);
    // The data grows strip by strip (each plane's strip of a band read in
    // turn), so a damaged file that claims a huge picture fails before the
    // whole size is allocated.
    for (uint32_t s = 0; s < stripsPerPlane; ++s) {
      uint32_t y0 = s * rps, ny = std::min(rps, h - y0);
      grow(ny);
      for (int plane = 0; plane < planes; ++plane) {
        tmsize_t want = static_cast<tmsize_t>(rowPacked * ny);
        tmsize_t got = TIFFReadEncodedStrip(t, static_cast<uint32_t>(plane) * stripsPerPlane + s, strip.get(), want);
        // A short strip counts as damage, and the signed comparison also catches libtiff's -1.
        if (got < want) fail_read(msgs, path, "cannot read TIFF strip");
        for (uint32_t y = 0; y < ny; ++y) store_row(y0 + y, plane, strip.get() + y * rowPacked, 0, w);
      }
    }
  }
  return r;
}

// Takes the raster by value so that its sample buffer can be moved into the picture when the
// layouts already agree.
Picture to_picture(TiffRaster r, const std::string& path) {
  if (r.width == 0 || r.height == 0) {
    tools::IOError e("TIFF file holds no picture data");
    e.filename = path;
    throw e;
  }
  if (r.sampleFormat != 1 || r.bitsPerSample > 16)
    throw tools::ValueError("only unsigned TIFF samples of up to 16 bits can be shown");
  const int spp = r.samplesPerPixel;
  const size_t n = static_cast<size_t>(r.width) * static_cast<size_t>(r.height);
  const unsigned maxv = (1u << r.bitsPerSample) - 1u;
  // 16-bit samples keep their high byte, and depths below 8 are stretched to the full range: a
  // 4-bit 10 becomes 10 * 255 / 15 = 170. It reads r.data, so it must not be called after that
  // buffer is moved away.
  auto to8 = [&](size_t i) -> uint8_t {
    unsigned v = static_cast<unsigned>(r.value(i));
    if (r.bitsPerSample == 8) return static_cast<uint8_t>(v);
    if (r.bitsPerSample == 16) return static_cast<uint8_t>(v >> 8);
    return static_cast<uint8_t>(v * 255u / maxv);
  };
  const bool assocAlpha = !r.extraSamples.empty() && r.extraSamples[0] == EXTRASAMPLE_ASSOCALPHA;

  Picture pic;
  switch (r.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: {
      const bool invert = r.photometric == PHOTOMETRIC_MINISWHITE;
      pic = Picture(spp >= 2 ? Mode::LA : Mode::L, r.width, r.height);
      const int out = pic.bands();
      for (size_t p = 0; p < n; ++p) {
        uint8_t g = to8(p * spp);
        // Only the grey value is inverted; the second sample is passed on as alpha, and further
        // samples are ignored.
        pic.data[p * out] = invert ? static_cast<uint8_t>(255 - g) : g;
        if (out == 2) pic.data[p * out + 1] = to8(p * spp + 1);
      }
      break;
    }
    case PHOTOMETRIC_RGB: {
      if (spp < 3) throw tools::ValueError("RGB TIFF file with " + std::to_string(spp) + " samples per pixel");
      const Mode m = spp >= 4 ? Mode::RGBA : Mode::RGB;
      const int out = m == Mode::RGBA ? 4 : 3;
      if (r.bitsPerSample == 8 && spp == out) {
        pic = Picture(m, r.width, r.height, std::move(r.data));  // the samples as stored
      } else {
        pic = Picture(m, r.width, r.height);
        for (size_t p = 0; p < n; ++p)
          for (int c = 0; c < out; ++c) pic.data[p * out + c] = to8(p * spp + c);
      }
      if (out == 4 && assocAlpha) {
        // Premultiplied colour back to straight colour, rounded.
        for (size_t p = 0; p < n; ++p) {
          uint8_t* px = &pic.data[p * 4];
          // Alpha 0 would divide by zero, so such a pixel keeps its stored colour. Otherwise
          // colour 64 at alpha 128 becomes (16320 + 64) / 128 = 128, and a colour above its alpha
          // is capped at 255.
          if (px[3] == 0) continue;
          for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(std::min(255u, (px[c] * 255u + px[3] / 2u) / px[3]));
        }
      }
      break;
    }
    case PHOTOMETRIC_PALETTE: {
      if (r.colormap.empty() || r.bitsPerSample > 8) throw tools::ValueError("palette TIFF file without a usable colour map");
      const size_t entries = r.colormap.size() / 3;
      // Some writers store 8-bit colour maps; the standard wants 16 bits.
      bool eightBit = std::all_of(r.colormap.begin(), r.colormap.end(), [](uint16_t v) { return v < 256; });
      pic = Picture(Mode::RGB, r.width, r.height);
      for (size_t p = 0; p < n; ++p) {
        // The index is used unscaled; to8 would turn the 4-bit index 3 into 51.
        size_t idx = static_cast<size_t>(r.value(p * spp));
        for (int c = 0; c < 3; ++c) {
          uint16_t v = idx < entries ? r.colormap[c * entries + idx] : 0;
          // One entry of 256 or more marks the whole map as 16-bit, and then the high byte is
          // used: 0xFF00 gives 255.
          pic.data[p * 3 + c] = static_cast<uint8_t>(eightBit ? v : v >> 8);
        }
      }
      break;
    }
    case PHOTOMETRIC_SEPARATED: {
      if (spp < 4) throw tools::ValueError("separated TIFF file with " + std::to_string(spp) + " inks");
      if (r.bitsPerSample == 8 && spp == 4) {
        pic = Picture(Mode::CMYK, r.width, r.height, std::move(r.data));  // the samples as stored
        break;
      }
      pic = Picture(Mode::CMYK, r.width, r.height);
      if (r.bitsPerSample == 8) {
        // 8-bit inks as stored: whole pixels copied, extra inks left out.
        const uint8_t* s = r.data.data();
        uint8_t* d = pic.data.data();
        for (size_t p = 0; p < n; ++p, s += spp, d += 4) std::memcpy(d, s, 4);
        break;
      }
      for (size_t p = 0; p < n; ++p)
        for (int c = 0; c < 4; ++c) pic.data[p * 4 + c] = to8(p * spp + c);
      break;
    }
    default:
      // A missing tag ends here as -1, and so does YCbCr, although read_raster accepts it when it
      // is not subsampled.
      throw tools::ValueError("TIFF photometric interpretation " + std::to_string(r.photometric) + " is not supported");
  }
  return pic;
}

void write_picture(TIFF* t, const Messages& msgs, const std::string& path, const Picture& pic,
                   const TiffWriteOptions& opts) {
  auto fail = [&](const char* what) {
    // The strip and directory writes clear errno beforehand, so a value found here comes from them
    // and not from some older call. A message from libtiff replaces the system's text.
    int err = errno;
    tools::IOError e = err ? tools::IOError(err, std::strerror(err), path) : tools::IOError(std::string(what));
    if (!msgs.first.empty()) e.msg = msgs.first;
    e.filename = path;
    throw e;
  };
  const int bands = pic.bands();
  uint16_t photo = PHOTOMETRIC_RGB;
  switch (pic.mode) {
    case Mode::L: case Mode::LA: photo = PHOTOMETRIC_MINISBLACK; break;
    case Mode::RGB: case Mode::RGBA: photo = PHOTOMETRIC_RGB; break;
    case Mode::CMYK: photo = PHOTOMETRIC_SEPARATED; break;
  }
  uint16_t comp = COMPRESSION_NONE;
  if (opts.compression == TiffCompression::LZW) comp = COMPRESSION_LZW;
  if (opts.compression == TiffCompression::Deflate) comp = COMPRESSION_ADOBE_DEFLATE;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(pic.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(pic.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, bands);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photo);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  // Selecting the compression makes its codec's own tags known to libtiff, so this must come
  // before the Deflate level and the predictor are set.
  if (!TIFFSetField(t, TIFFTAG_COMPRESSION, comp)) fail("compression not available");
  if (comp == COMPRESSION_ADOBE_DEFLATE) TIFFSetField(t, TIFFTAG_ZIPQUALITY, opts.deflateLevel);
  if (pic.mode == Mode::LA || pic.mode == Mode::RGBA) {
    // Declares the last band as straight alpha, so that readers do not treat the colours as
    // premultiplied.
    uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  if (pic.mode == Mode::CMYK) TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
  if (opts.dpi || opts.dpiY) {
    // One given resolution serves both axes: only dpiY = 150 gives 150 x 150.
    double x = opts.dpi ? *opts.dpi : *opts.dpiY;
    double y = opts.dpiY ? *opts.dpiY : x;
    TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(x));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(y));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  }
  // LZW strips are coded here, after horizontal differencing, which makes
  // the runs of equal pixels of a rendered code runs of zeros.
  const bool lzw = comp == COMPRESSION_LZW;
  // Raw strips bypass libtiff's own differencing, but the tag is still needed so that readers undo
  // it.
  if (lzw) TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  // The suggested height depends on the size and sample tags set above. A value of 0 would keep
  // the strip loop from advancing.
  uint32_t rps = TIFFDefaultStripSize(t, 0);
  if (rps == 0) rps = 1;
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rps);
  const size_t stride = pic.stride();
  const uint32_t h = static_cast<uint32_t>(pic.height);
  std::vector<uint8_t> buf;
  std::string coded;
  std::optional<TiffLzwEncoder> encoder;
  if (lzw) encoder.emplace();
  for (uint32_t y0 = 0, s = 0; y0 < h; y0 += rps, ++s) {
    uint32_t ny = std::min(rps, h - y0);
    if (lzw) {
      buf.resize(static_cast<size_t>(ny) * stride);
      tiff_predict_rows(pic.data.data() + static_cast<size_t>(y0) * stride, buf.data(), ny,
                        static_cast<size_t>(pic.width), static_cast<size_t>(bands));
      coded.clear();
      encoder->encode(buf.data(), buf.size(), coded);
      errno = 0;
      // Stores the coded bytes as they are; the encoding call used for the other modes would
      // compress them again.
      if (TIFFWriteRawStrip(t, s, coded.data(), static_cast<tmsize_t>(coded.size())) < 0)
        fail("cannot write TIFF strip");
      continue;
    }
    // libtiff's encoders may scribble on the buffer: hand them a copy.
    buf.assign(pic.data.begin() + static_cast<std::ptrdiff_t>(y0 * stride),
               pic.data.begin() + static_cast<std::ptrdiff_t>((y0 + ny) * stride));
    errno = 0;
    if (TIFFWriteEncodedStrip(t, s, buf.data(), static_cast<tmsize_t>(buf.size())) < 0) fail("cannot write TIFF strip");
  }
  errno = 0;
  // The directory holds the tags and the strip positions, so without it the strips could not be
  // found.
  if (!TIFFWriteDirectory(t)) fail("cannot write TIFF directory");
}

}  // namespace

Picture read_tiff(const std::string& path) { return to_picture(read_tiff_raster(path), path); }

void write_tiff(const std::string& path, const Picture& pic, const TiffWriteOptions& opts) {
  check_writable(pic, opts);
  tools::write_atomic_with(path, [&](const std::string& tmp) {
    // O_EXCL makes the open fail if the temporary name already exists, rather than write into that
    // file. Errors name the target path, which the caller knows.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      int err = errno;
      throw tools::IOError(err, std::strerror(err), path);
    }
    Messages msgs;
    auto o = make_options(msgs);
    TiffPtr tif(TIFFFdOpenExt(fd, path.c_str(), "w", o.get()));
    if (!tif) {
      ::close(fd);
      fail_read(msgs, path, "cannot write TIFF file");
    }
    write_picture(tif.get(), msgs, path, pic, opts);
    errno = 0;
    // The handle owns the descriptor, so the sync has to happen before the handle is closed. If it
    // fails, the exception still closes the handle on the way out.
    if (::fsync(TIFFFileno(tif.get())) != 0) {
      int err = errno;
      tools::IOError e(err, std::strerror(err), path);
      throw e;
    }
    tif.reset();  // closes the descriptor
  });
}

}  // namespace imaging
