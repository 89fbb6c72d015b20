#include "rasterfile/rasterfile.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>

#include "imaging/tiff_io.h"
#include "testkit/command.h"
#include "testkit/tempdir.h"
#include "tools/files.h"

using namespace rasterfile;
using imaging::Mode;
using imaging::Picture;
using testkit::have;
using testkit::run;
namespace fs = std::filesystem;

namespace {

class RasterTest : public testkit::TempDirTest {};

// One pixel through a conversion: three samples are an RGB pixel, four a CMYK one.
std::vector<uint8_t> one_pixel(Picture (*f)(const Picture&), std::vector<uint8_t> px) {
  return f(Picture(px.size() == 3 ? Mode::RGB : Mode::CMYK, 1, 1, px)).data;
}

Picture filled(Mode m, int w, int h, std::vector<uint8_t> px) {
  Picture p(m, w, h);
  for (size_t i = 0; i < p.data.size(); ++i) p.data[i] = px[i % px.size()];
  return p;
}

// A TIFF file with any sample layout, written through libtiff directly.
void write_raw_tiff(const std::string& path, int w, int h, int spp, int bits, uint16_t photometric,
                    const std::vector<uint8_t>& data) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (photometric == PHOTOMETRIC_RGB && spp > 3) {
    std::vector<uint16_t> extra(static_cast<size_t>(spp - 3), EXTRASAMPLE_UNSPECIFIED);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, spp - 3, extra.data());
  }
  if (photometric == PHOTOMETRIC_MINISBLACK && spp > 1) {
    std::vector<uint16_t> extra(static_cast<size_t>(spp - 1), EXTRASAMPLE_UNASSALPHA);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, spp - 1, extra.data());
  }
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
  ASSERT_GE(TIFFWriteEncodedStrip(t, 0, const_cast<uint8_t*>(data.data()), static_cast<tmsize_t>(data.size())), 0);
  TIFFClose(t);
}

}  // namespace

TEST(HalfPrecision, RoundsLikeTheCompilersFloat16) {
#ifdef __FLT16_MAX__
  // Every positive half, the midpoints between neighbours (ties go to the even
  // one) and points just beside them.
  for (uint32_t bits = 1; bits < 0x7BFF; ++bits) {
    _Float16 a, b;
    uint16_t u = static_cast<uint16_t>(bits), v = static_cast<uint16_t>(bits + 1);
    std::memcpy(&a, &u, 2);
    std::memcpy(&b, &v, 2);
    double lo = static_cast<double>(a), hi = static_cast<double>(b), mid = (lo + hi) / 2;
    ASSERT_EQ(to_half(lo), lo);
    for (double x : {mid, std::nextafter(mid, 0.0), std::nextafter(mid, 1e9)})
      ASSERT_EQ(to_half(x), static_cast<double>(static_cast<_Float16>(x))) << x;
  }
#else
  GTEST_SKIP() << "no _Float16";
#endif
  EXPECT_EQ(to_half(104.0 / 105.0), 0.990234375);
  EXPECT_EQ(to_half(38100.0), 38112.0);
  EXPECT_EQ(to_half(65025.0), 65024.0);
}

TEST(Conversion, EdgeValues) {
  struct { std::vector<uint8_t> rgb, cmyk; } toCmyk[] = {
      {{0, 0, 0}, {0, 0, 0, 255}},        {{255, 255, 255}, {0, 0, 0, 0}},
      {{255, 0, 0}, {0, 255, 255, 0}},    {{0, 0, 255}, {255, 255, 0, 0}},
      {{128, 64, 0}, {0, 128, 255, 127}},  // M is exactly 127.5 and goes to the even 128
      {{1, 105, 0}, {252, 0, 255, 150}},   // exact arithmetic would give C = 253
      {{40, 40, 40}, {0, 0, 0, 215}},
  };
  for (auto& c : toCmyk) EXPECT_EQ(one_pixel(rgb_to_cmyk_array, c.rgb), c.cmyk);

  struct { std::vector<uint8_t> cmyk, rgb; } toRgb[] = {
      {{105, 0, 0, 1}, {150, 254, 254}},  // exact arithmetic would give R = 149
      {{0, 0, 0, 0}, {255, 255, 255}},    {{255, 255, 255, 255}, {0, 0, 0}},
      {{0, 0, 0, 255}, {0, 0, 0}},        {{0, 0, 0, 215}, {40, 40, 40}},
  };
  for (auto& c : toRgb) EXPECT_EQ(one_pixel(cmyk_to_rgb_array, c.cmyk), c.rgb);
  EXPECT_EQ(cmyk_color_to_rgb(105, 0, 0, 1), (std::array<uint8_t, 3>{149, 254, 254}));
  EXPECT_EQ(cmyk_color_to_rgb(0, 0, 0, 0), (std::array<uint8_t, 3>{255, 255, 255}));

  EXPECT_EQ(percent_to_bytes({0, 1, 10, 30, 50, 70, 90, 100}), (std::vector<uint8_t>{0, 3, 26, 76, 128, 178, 230, 255}));
  EXPECT_EQ(bytes_to_percent({0, 1, 2, 128, 191, 255}), (std::vector<uint8_t>{0, 0, 1, 50, 75, 100}));
  EXPECT_EQ(percent_to_bytes({200, -5}), (std::vector<uint8_t>{255, 0}));  // outside the range: clamped

  Picture in(Mode::RGB, 3, 2, 7);
  Picture copy = in;
  rgb_to_cmyk_array(in);
  EXPECT_EQ(in, copy);
  EXPECT_THROW(rgb_to_cmyk_array(Picture(Mode::CMYK, 1, 1)), tools::ValueError);
  EXPECT_THROW(cmyk_to_rgb_array(Picture(Mode::RGB, 1, 1)), tools::ValueError);
}

// Runs of equal pixels, pixels that differ in one band only, and a picture
// of every colour: each pixel converts as it does alone.
TEST(Conversion, RunsConvertLikeSinglePixels) {
  const std::vector<std::vector<uint8_t>> colours = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {255, 255, 255}, {128, 64, 0}};
  // Rows in groups of three equal ones (0-2, 3-5, 6-7); row 7 differs from
  // row 6 in one band of its last pixel.
  Picture in(Mode::RGB, 40, 8);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      const int k = y / 3;
      const auto& c = colours[static_cast<size_t>((x / (k + 1) + k) % static_cast<int>(colours.size()))];
      std::copy(c.begin(), c.end(), in.px(x, y));
    }
  in.px(39, 7)[2] ^= 1;
  Picture out = rgb_to_cmyk_array(in);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      const uint8_t* p = in.px(x, y);
      const uint8_t* q = out.px(x, y);
      EXPECT_EQ(one_pixel(rgb_to_cmyk_array, {p[0], p[1], p[2]}), std::vector<uint8_t>(q, q + 4)) << x << "," << y;
    }
}

TEST(Conversion, HalfStepsAgreeWithFloat16Arithmetic) {
#ifdef __FLT16_MAX__
  // Every (K, sample) pair, computed again one _Float16 operation at a time.
  for (int k = 0; k < 256; ++k)
    for (int v = 0; v < 256; ++v) {
      volatile _Float16 w = static_cast<_Float16>(255 - k), inv = static_cast<_Float16>(255 - v);
      volatile _Float16 prod = w * inv;
      volatile _Float16 r = prod / static_cast<_Float16>(255);
      auto want = static_cast<uint8_t>(std::nearbyint(static_cast<double>(r)));
      ASSERT_EQ(one_pixel(cmyk_to_rgb_array, {static_cast<uint8_t>(v), 0, 0, static_cast<uint8_t>(k)})[0], want)
          << k << " " << v;
      if (v < k || k == 255) continue;
      // R = 255 − v' with c' = v the largest inversion, K = k from a grey plane.
      volatile _Float16 diff = static_cast<_Float16>(v - k);
      volatile _Float16 q = diff / static_cast<_Float16>(255 - k);
      volatile _Float16 c = q * static_cast<_Float16>(255);
      auto wantC = static_cast<uint8_t>(std::nearbyint(static_cast<double>(c)));
      auto got = one_pixel(rgb_to_cmyk_array, {static_cast<uint8_t>(255 - v), static_cast<uint8_t>(255 - k),
                                               static_cast<uint8_t>(255 - k)});
      ASSERT_EQ(got[0], wantC) << k << " " << v;
      ASSERT_EQ(got[3], k);
    }
#else
  GTEST_SKIP() << "no _Float16";
#endif
}

TEST_F(RasterTest, GreyIsWrittenAsBlackInkAndReadBack) {
  std::string f = file("grey.tif");
  save_cmyk_tiff(filled(Mode::RGB, 6, 4, {40, 40, 40}), f, 300);
  EXPECT_TRUE(have("/usr/bin/convert")) << "convert is not installed";
  std::string raw = run("/usr/bin/convert " + f + " -depth 8 cmyk:- 2>/dev/null");
  ASSERT_EQ(raw.size(), 6u * 4u * 4u);
  for (size_t i = 0; i < raw.size(); ++i) EXPECT_EQ(static_cast<uint8_t>(raw[i]), i % 4 == 3 ? 215 : 0) << i;
  EXPECT_TRUE(have("tiffinfo")) << "tiffinfo is not installed";
  std::string info = run("tiffinfo " + f + " 2>&1");
  EXPECT_NE(info.find("Resolution: 300, 300 pixels/inch"), std::string::npos) << info;
  EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos) << info;
  EXPECT_NE(info.find("Photometric Interpretation: separated"), std::string::npos) << info;
  Picture back = load(f);
  EXPECT_EQ(back, filled(Mode::RGBA, 6, 4, {40, 40, 40, 255}));
}

TEST_F(RasterTest, ResolutionAndPlanes) {
  std::string f = file("r.tif");
  // An RGBA picture is written from its colour planes: transparent red stays red ink.
  save_cmyk_tiff(filled(Mode::RGBA, 2, 2, {255, 0, 0, 0}), f, Resolution{300, 150});
  imaging::TiffRaster r = imaging::read_tiff_raster(f);
  EXPECT_EQ(r.data, (std::vector<uint8_t>{0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0}));
  EXPECT_TRUE(have("tiffinfo")) << "tiffinfo is not installed";
  std::string info = run("tiffinfo " + f + " 2>&1");
  EXPECT_NE(info.find("Resolution: 300, 150 pixels/inch"), std::string::npos) << info;
  // Refused before any file is written.
  std::string g = file("none.tif");
  EXPECT_THROW(save_cmyk_tiff(filled(Mode::L, 2, 2, {9}), g, 300), tools::Exception);
  EXPECT_THROW(save_cmyk_tiff(filled(Mode::LA, 2, 2, {9}), g, 300), tools::Exception);
  EXPECT_THROW(save_cmyk_tiff(filled(Mode::RGB, 2, 2, {9}), g, Resolution{300}), tools::Exception);
  EXPECT_THROW(save_cmyk_tiff(filled(Mode::RGB, 2, 2, {9}), g, std::vector<double>{}), tools::Exception);
  EXPECT_FALSE(fs::exists(g));
}

TEST_F(RasterTest, SeparatedWriterKeepsSamples) {
  std::string f = file("s.tif");
  Picture cmyk = filled(Mode::CMYK, 5, 3, {1, 2, 3, 4, 250, 251});
  save_cmyk_tiff_separated(cmyk, f, {600, 300});
  imaging::TiffRaster r = imaging::read_tiff_raster(f);
  EXPECT_EQ(r.photometric, imaging::kTiffSeparated);
  EXPECT_EQ(r.data, cmyk.data);
  EXPECT_TRUE(have("tiffinfo")) << "tiffinfo is not installed";
  std::string info = run("tiffinfo " + f + " 2>&1");
  EXPECT_NE(info.find("Compression Scheme: AdobeDeflate"), std::string::npos) << info;
  EXPECT_NE(info.find("Resolution: 600, 300 pixels/inch"), std::string::npos) << info;
  EXPECT_THROW(save_cmyk_tiff_separated(filled(Mode::RGB, 2, 2, {1}), f, {300, 300}), tools::Exception);
}

TEST_F(RasterTest, LoadOfEveryKindOfFile) {
  std::string f = file("k.tif");
  // RGB with 3 samples: unchanged, alpha 255.
  write_raw_tiff(f, 2, 1, 3, 8, PHOTOMETRIC_RGB, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(load(f).data, (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
  // RGB with 5 samples: the first four as R, G, B and alpha.
  write_raw_tiff(f, 1, 1, 5, 8, PHOTOMETRIC_RGB, {10, 20, 30, 40, 50});
  EXPECT_EQ(load(f).data, (std::vector<uint8_t>{10, 20, 30, 40}));
  // RGB with 6 samples: not supported.
  write_raw_tiff(f, 1, 1, 6, 8, PHOTOMETRIC_RGB, {1, 2, 3, 4, 5, 6});
  EXPECT_THROW(load(f), tools::Exception);
  // CMYK with 5 inks: the first four converted.
  write_raw_tiff(f, 1, 1, 5, 8, PHOTOMETRIC_SEPARATED, {105, 0, 0, 1, 77});
  EXPECT_EQ(load(f).data, (std::vector<uint8_t>{150, 254, 254, 255}));
  // 16-bit samples: plain conversion keeps the low byte.
  std::vector<uint8_t> wide(6);
  uint16_t vals[3] = {0x1234, 0x00FF, 0xFF01};
  std::memcpy(wide.data(), vals, 6);
  write_raw_tiff(f, 1, 1, 3, 16, PHOTOMETRIC_RGB, wide);
  EXPECT_EQ(load(f).data, (std::vector<uint8_t>{0x34, 0xFF, 0x01, 255}));

  // Grey and palette pictures: TiffLoadError with its text.
  write_raw_tiff(f, 2, 1, 1, 8, PHOTOMETRIC_MINISBLACK, {1, 2});
  try {
    load(f);
    ADD_FAILURE();
  } catch (const TiffLoadError& e) {
    EXPECT_EQ(e.message(), "Tiff format not recognized (indexed or b/w image?).");
    EXPECT_FALSE(e.number);
  }
  EXPECT_TRUE(have("/usr/bin/convert")) << "convert is not installed";
  ASSERT_EQ(std::system(("/usr/bin/convert -size 4x2 xc:red -type Palette " + f + " 2>/dev/null").c_str()), 0);
  EXPECT_THROW(load(f), TiffLoadError);
  // Grey with alpha: not RGB and fewer than four samples, not a TiffLoadError.
  write_raw_tiff(f, 1, 1, 2, 8, PHOTOMETRIC_MINISBLACK, {1, 2});
  try {
    load(f);
    ADD_FAILURE();
  } catch (const TiffLoadError&) {
    ADD_FAILURE() << "TiffLoadError";
  } catch (const tools::Exception& e) {
    EXPECT_NE(e.message().find("2 samples"), std::string::npos) << e.message();
  }
  // Errors of the TIFF layer pass unchanged.
  EXPECT_THROW(load(file("missing.tif")), tools::IOError);
}

TEST_F(RasterTest, NoPictureDataIsError10) {
  // A TIFF directory whose picture is 0 pixels wide.
  std::string bytes("II*\0\x08\0\0\0", 8);
  auto put16 = [&](uint16_t v) { bytes.push_back(static_cast<char>(v)); bytes.push_back(static_cast<char>(v >> 8)); };
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i))); };
  struct { uint16_t tag, type; uint32_t count, value; } e[] = {
      {256, 4, 1, 0}, {257, 4, 1, 1}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 2},
      {273, 4, 1, 0}, {277, 3, 1, 3}, {278, 4, 1, 1}, {279, 4, 1, 0}};
  put16(9);
  for (auto& x : e) { put16(x.tag); put16(x.type); put32(x.count); put32(x.value); }
  put32(0);
  std::string f = file("zero.tif");
  tools::write_file_atomic(f, bytes);
  try {
    load(f);
    ADD_FAILURE();
  } catch (const TiffLoadError& err) {
    EXPECT_EQ(err.message(), "10");
    EXPECT_EQ(err.number, 10);
  } catch (const tools::Exception& err) {
    // libtiff may refuse such a directory itself; its error passes unchanged.
    EXPECT_TRUE(dynamic_cast<const tools::IOError*>(&err)) << err.what();
  }
}
