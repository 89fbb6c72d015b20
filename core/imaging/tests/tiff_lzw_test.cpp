#include "imaging/tiff_lzw.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <random>
#include <string>
#include <vector>

#include "imaging/tiff_io.h"
#include "testkit/tempdir.h"

using namespace imaging;

namespace {

using Bytes = std::vector<uint8_t>;

// A strict reader of one TIFF LZW stream: the codes must start with a clear
// code, stay within the table, and end with the end code at the width the
// format gives it, followed only by the padding bits of the last byte.
// Returns false (and says why) for any stream that breaks those rules.
bool strict_decode(const std::string& in, Bytes& out, std::string& why) {
  size_t bitPos = 0;
  const size_t totalBits = in.size() * 8;
  auto get = [&](int bits, unsigned& code) {
    if (bitPos + static_cast<size_t>(bits) > totalBits) return false;
    code = 0;
    for (int k = 0; k < bits; ++k, ++bitPos)
      code = (code << 1) | ((static_cast<uint8_t>(in[bitPos / 8]) >> (7 - bitPos % 8)) & 1u);
    return true;
  };
  std::vector<Bytes> table;
  auto reset = [&] {
    table.assign(258, {});
    for (unsigned c = 0; c < 256; ++c) table[c] = {static_cast<uint8_t>(c)};
  };
  reset();
  int bits = 9;
  unsigned code = 0;
  if (!get(bits, code) || code != 256) return why = "no clear code first", false;
  long prev = -1;
  for (;;) {
    if (!get(bits, code)) return why = "the stream ends without the end code", false;
    if (code == 257) break;
    if (code == 256) {
      reset();
      bits = 9;
      prev = -1;
      continue;
    }
    Bytes s;
    if (code < table.size()) s = table[code];
    else if (code == table.size() && prev >= 0) {
      s = table[static_cast<size_t>(prev)];
      s.push_back(s[0]);
    } else {
      return why = "code " + std::to_string(code) + " beyond the table of " + std::to_string(table.size()), false;
    }
    if (prev >= 0) {
      Bytes e = table[static_cast<size_t>(prev)];
      e.push_back(s[0]);
      table.push_back(std::move(e));
    }
    out.insert(out.end(), s.begin(), s.end());
    prev = code;
    // One code early: the width grows when the table reaches 511, 1023, 2047.
    if (table.size() + 1 >= (1u << bits) && bits < 12) ++bits;
    if (table.size() >= 4095) return why = "the table needs codes of 13 bits", false;
  }
  if (in.size() * 8 - bitPos >= 8) return why = "bytes after the end code", false;
  for (size_t b = bitPos; b < totalBits; ++b)
    if ((static_cast<uint8_t>(in[b / 8]) >> (7 - b % 8)) & 1u) return why = "padding bits set", false;
  return true;
}

Bytes noise(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(g());
  return b;
}

// Runs of zeros of every length between bytes of other values, as the
// differences of a rendered code with its module edges look.
Bytes zero_runs(size_t n, unsigned seed, size_t maxRun) {
  std::mt19937 g(seed);
  Bytes b;
  while (b.size() < n) {
    b.insert(b.end(), g() % (maxRun + 1), 0);
    b.push_back(static_cast<uint8_t>(1 + g() % 255));
    if (g() % 3 == 0) b.push_back(0);
  }
  b.resize(n);
  return b;
}

struct Case {
  const char* name;
  Bytes data;
};

std::vector<Case> streams() {
  Bytes periodic;
  for (size_t i = 0; i < 70000; ++i) periodic.push_back(static_cast<uint8_t>(i % 4 == 3 ? 255 : 0));
  Bytes ramp;
  for (size_t i = 0; i < 20000; ++i) ramp.push_back(static_cast<uint8_t>(i * 7 + i / 256));
  return {
      {"empty", {}},
      {"one zero", {0}},
      {"one byte", {200}},
      {"two zeros", {0, 0}},
      {"zeros, 1 MB", Bytes(1 << 20, 0)},
      {"0xff, 100 kB", Bytes(100000, 0xff)},
      {"noise, 200 kB (the table fills many times)", noise(200000, 1)},
      {"noise, 3000 B", noise(3000, 2)},
      {"short zero runs", zero_runs(300000, 3, 12)},
      {"long zero runs", zero_runs(600000, 4, 5000)},
      {"black ink every fourth byte", periodic},
      {"ramp", ramp},
  };
}

}  // namespace

// Every stream decodes to its bytes under the format's rules, and so does the
// same stream from libtiff's own encoder (which shows the reader is right).
TEST(TiffLzw, StreamsDecodeStrictly) {
  TiffLzwEncoder encoder;  // one for all streams, as for the strips of a file
  for (const Case& c : streams()) {
    std::string coded;
    encoder.encode(c.data.data(), c.data.size(), coded);
    Bytes back;
    std::string why;
    EXPECT_TRUE(strict_decode(coded, back, why)) << c.name << ": " << why;
    EXPECT_EQ(back, c.data) << c.name;
  }
  // Every length of a short noise stream: one of them ends just where the
  // code width grows with the reader's last entry, before the end code.
  const Bytes n = noise(1400, 5);
  for (size_t len = 1; len <= n.size(); ++len) {
    std::string coded;
    encoder.encode(n.data(), len, coded);
    Bytes back;
    std::string why;
    ASSERT_TRUE(strict_decode(coded, back, why)) << len << " bytes of noise: " << why;
    ASSERT_EQ(back, Bytes(n.begin(), n.begin() + static_cast<std::ptrdiff_t>(len))) << len;
  }
}

class TiffLzwFile : public testkit::TempDirTest {};

// libtiff's encoder and ours on one strip each; libtiff reads ours back, and
// the strict reader accepts libtiff's streams (so it reads the real format).
TEST_F(TiffLzwFile, LibtiffReadsOurStripsAndWeReadItsStrips) {
  for (const Case& c : streams()) {
    if (c.data.empty()) continue;
    const uint32_t width = 1, height = static_cast<uint32_t>(c.data.size());
    for (bool ours : {true, false}) {
      const std::string f = file("s.tif");
      TIFF* t = TIFFOpen(f.c_str(), "w");
      ASSERT_NE(t, nullptr);
      TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
      TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
      TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
      TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);  // the whole stream in one strip
      if (ours) {
        std::string coded;
        TiffLzwEncoder().encode(c.data.data(), c.data.size(), coded);
        ASSERT_GE(TIFFWriteRawStrip(t, 0, coded.data(), static_cast<tmsize_t>(coded.size())), 0) << c.name;
      } else {
        Bytes copy = c.data;
        ASSERT_GE(TIFFWriteEncodedStrip(t, 0, copy.data(), static_cast<tmsize_t>(copy.size())), 0) << c.name;
      }
      TIFFClose(t);
      Picture p = read_tiff(f);
      EXPECT_EQ(p.data, c.data) << c.name << (ours ? " (ours)" : " (libtiff's)");
      if (!ours) {
        t = TIFFOpen(f.c_str(), "r");
        ASSERT_NE(t, nullptr);
        std::string raw(static_cast<size_t>(TIFFRawStripSize(t, 0)), '\0');
        ASSERT_GT(TIFFReadRawStrip(t, 0, raw.data(), static_cast<tmsize_t>(raw.size())), 0);
        TIFFClose(t);
        Bytes back;
        std::string why;
        EXPECT_TRUE(strict_decode(raw, back, why)) << c.name << " (libtiff's): " << why;
        EXPECT_EQ(back, c.data) << c.name << " (libtiff's)";
      }
    }
  }
}

TEST(TiffLzw, HorizontalDifferencing) {
  const uint8_t in[] = {10, 20, 30, 12, 20, 25, 5, 0, 0,  // row 1: 3 pixels of 3 samples
                        0, 0, 0, 255, 255, 255, 1, 0, 0};
  uint8_t out[sizeof in];
  tiff_predict_rows(in, out, 2, 3, 3);
  const uint8_t want[] = {10, 20, 30, 2, 0, 251, 249, 236, 231, 0, 0, 0, 255, 255, 255, 2, 1, 1};
  EXPECT_EQ(Bytes(out, out + sizeof out), Bytes(want, want + sizeof want));
}

// Whole pictures through write_tiff: strips of several rows, every mode, and
// a picture whose rows each fill the string table more than once.
TEST_F(TiffLzwFile, PicturesRoundTripThroughLibtiff) {
  struct P {
    Mode mode;
    int w, h;
    bool noisy;
  } cases[] = {{Mode::CMYK, 540, 540, false}, {Mode::CMYK, 1, 1, false}, {Mode::RGB, 3001, 3, true},
               {Mode::RGBA, 97, 61, true},    {Mode::L, 5, 700, false},  {Mode::LA, 33, 17, true}};
  for (const P& c : cases) {
    Picture p(c.mode, c.w, c.h);
    Bytes n = noise(p.data.size(), static_cast<unsigned>(c.w));
    for (size_t i = 0; i < p.data.size(); ++i) {
      // Blocks of 12 pixels of one colour, or noise.
      const size_t px = i / static_cast<size_t>(p.bands());
      const size_t x = px % static_cast<size_t>(c.w), y = px / static_cast<size_t>(c.w);
      p.data[i] = c.noisy ? n[i] : ((x / 12 + y / 12) % 2 ? static_cast<uint8_t>(i % static_cast<size_t>(p.bands()) * 60 + 15) : 0);
    }
    TiffWriteOptions o;
    o.compression = TiffCompression::LZW;
    const std::string f = file("p.tif");
    write_tiff(f, p, o);
    EXPECT_EQ(read_tiff(f), p) << mode_name(c.mode) << " " << c.w << "x" << c.h;
    EXPECT_EQ(decode_tiff(encode_tiff(p, o)), p) << mode_name(c.mode) << " " << c.w << "x" << c.h;
  }
}
