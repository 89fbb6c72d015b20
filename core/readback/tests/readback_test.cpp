#include "readback/readback.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <png.h>
#include <qrencode.h>
#include <unistd.h>
#include <zbar.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>

#include "imaging/convert.h"
#include "imaging/png_io.h"
#include "imaging/resize.h"
#include "testkit/tempdir.h"
#include "testkit/zxing.h"
#include "tools/errors.h"

using namespace readback;
using namespace zbar;
using imaging::Mode;
using imaging::Picture;
namespace fs = std::filesystem;

namespace {

// The module matrix of a QR code made by libqrencode (byte mode), row by row,
// true for dark.
struct QrSymbol {
  int n = 0;
  std::vector<bool> dark;
};

// With `eci` the data is marked as UTF-8 (ECI 26), so the decoder need not
// guess its character set.
QrSymbol encode(const std::string& data, bool eci = false) {
  QRinput* in = QRinput_new2(0, QR_ECLEVEL_M);
  if (eci) QRinput_appendECIheader(in, 26);
  QRinput_append(in, QR_MODE_8, static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.data()));
  QRcode* q = QRcode_encodeInput(in);
  QRinput_free(in);
  if (!q) throw std::runtime_error("libqrencode failed");
  QrSymbol s;
  s.n = q->width;
  for (int i = 0; i < s.n * s.n; ++i) s.dark.push_back(q->data[i] & 1);
  QRcode_free(q);
  return s;
}

// Draws the symbol at (x0, y0) of pic, `s` pixels a module, with the colours given.
void draw(Picture& pic, const QrSymbol& sym, int x0, int y0, int s, const std::vector<uint8_t>& darkCol) {
  for (int r = 0; r < sym.n; ++r)
    for (int c = 0; c < sym.n; ++c)
      if (sym.dark[static_cast<size_t>(r * sym.n + c)])
        for (int y = 0; y < s; ++y)
          for (int x = 0; x < s; ++x) std::copy(darkCol.begin(), darkCol.end(), pic.px(x0 + c * s + x, y0 + r * s + y));
}

Picture code_picture(const std::string& data, Mode mode, const std::vector<uint8_t>& light,
                     const std::vector<uint8_t>& dark, bool eci = false, int s = 4, int border = 4) {
  QrSymbol sym = encode(data, eci);
  const int e = (sym.n + 2 * border) * s;
  Picture pic = imaging::filled(mode, e, e, light);
  draw(pic, sym, border * s, border * s, s, dark);
  return pic;
}

// What a bare zbar scanner with its default settings reads in a grey picture.
std::vector<std::pair<zbar_symbol_type_t, std::string>> bare_zbar(const Picture& grey) {
  zbar_image_scanner_t* sc = zbar_image_scanner_create();
  zbar_image_t* im = zbar_image_create();
  zbar_image_set_format(im, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(im, static_cast<unsigned>(grey.width), static_cast<unsigned>(grey.height));
  zbar_image_set_data(im, grey.data.data(), grey.data.size(), nullptr);
  zbar_scan_image(sc, im);
  std::vector<std::pair<zbar_symbol_type_t, std::string>> out;
  for (const zbar_symbol_t* s = zbar_image_first_symbol(im); s; s = zbar_symbol_next(s))
    out.emplace_back(zbar_symbol_get_type(s), std::string(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s)));
  zbar_image_destroy(im);
  zbar_image_scanner_destroy(sc);
  return out;
}

// An 8-bit palette PNG of a grey picture: grey 0 → palette entry 0, else 1.
void write_palette_png(const std::string& path, const Picture& grey, const png_color pal[2]) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(grey.width), static_cast<png_uint_32>(grey.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, pal, 2);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(grey.width));
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) row[static_cast<size_t>(x)] = grey.px(x, y)[0] ? 1 : 0;
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// An EAN-13 bar code drawn in an L picture, 3 pixels a bar module.
Picture ean13(const std::string& digits) {
  static const char* L[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                            "0110001", "0101111", "0111011", "0110111", "0001011"};
  static const char* G[] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                            "0111001", "0000101", "0010001", "0001001", "0010111"};
  static const char* R[] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                            "1001110", "1010000", "1000100", "1001000", "1110100"};
  static const char* parity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                 "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
  std::string bits = "101";
  const char* par = parity[digits[0] - '0'];
  for (int i = 1; i <= 6; ++i) bits += (par[i - 1] == 'L' ? L : G)[digits[static_cast<size_t>(i)] - '0'];
  bits += "01010";
  for (int i = 7; i <= 12; ++i) bits += R[digits[static_cast<size_t>(i)] - '0'];
  bits += "101";
  const int s = 3, quiet = 12;
  Picture p(Mode::L, (static_cast<int>(bits.size()) + 2 * quiet) * s, 80, 255);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1')
      for (int y = 10; y < 70; ++y)
        for (int x = 0; x < s; ++x) p.px((quiet + static_cast<int>(i)) * s + x, y)[0] = 0;
  return p;
}

class TempDir : public testkit::TempDirTest {};

const std::string kUrl = "https://www.Glyphora.app/?q=1";
const std::string kUmlauts = "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln";
const std::string kYen = "Price \xC2\xA5" "500";
const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
// Texts that zbar's own character-set guess reads as Big5 when unmarked.
const std::string kMueller = "Hans M\xC3\xBCller";
const std::string kCafe = "caf\xC3\xA9";
const std::string kEuro = "\xE2\x82\xAC 5";

}  // namespace

TEST(Recode, Table) {
  struct {
    std::string in, out;
  } cases[] = {
      {"plain ASCII ~\\", "plain ASCII ~\\"},
      {"\xC3\xA4", "\xC3\xA4"},                  // a-umlaut: no Shift-JIS form, E4 alone is no UTF-8
      {"\xC3\x83\xC2\xA4", "\xC3\xA4"},          // UTF-8 read as ISO-8859-1
      {"\xE8\xAD\x8C\xEF\xBD\xA5\xE8\xAD\x9B\xEF\xBD\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},  // read as Shift-JIS
      {kYen, kYen},                              // Shift-JIS would give the ASCII "Price \500"
      {"\xE2\x80\xBE", "\xE2\x80\xBE"},          // overline: Shift-JIS 7E, ASCII too
      {kJapanese, kJapanese},                    // a correct reading stays
  };
  for (auto& c : cases) EXPECT_EQ(recode_data(Bytes(c.in)).data, c.out) << c.in;
  EXPECT_THROW(recode_data(Bytes("\xFF\xFE")), tools::UnicodeDecodeError);
}

TEST_F(TempDir, RoundTripThroughTheScanCheck) {
  // Every picture form the program hands in, with texts, marked as UTF-8 or
  // not, that must come back as written: "Price ¥500" must not be
  // "repaired" into "Price \500", and unmarked umlauts, accents and the euro
  // sign (which zbar's own guess reads as Big5) come back as written.
  struct Text {
    std::string text;
    bool eci;
  };
  const std::vector<Text> texts = {{kUrl, false},      {kUmlauts, false}, {kJapanese, false},
                                   {kYen, true},       {kYen, false},     {"a\xE2\x80\xBE" "b", true},
                                   {kMueller, false},  {kCafe, false},    {kEuro, false},
                                   // Their Latin-1 and Shift-JIS bytes are UTF-8 "ä" and "ñ".
                                   {"\xC3\x83\xC2\xA4", false}, {"\xEF\xBE\x83\xEF\xBD\xB1", false}};
  struct Form {
    const char* name;
    std::function<Bytes(CodeScanner&, const std::string&, bool)> scan;
  };
  const std::vector<Form> forms = {
      {"L", [](CodeScanner& s, const std::string& t, bool eci) { return s.scan_pil(code_picture(t, Mode::L, {255}, {0}, eci)); }},
      {"LA", [](CodeScanner& s, const std::string& t, bool eci) {
         return s.scan_pil(code_picture(t, Mode::LA, {0, 0}, {30, 255}, eci));
       }},
      {"RGB", [](CodeScanner& s, const std::string& t, bool eci) {
         return s.scan_pil(code_picture(t, Mode::RGB, {250, 250, 200}, {20, 40, 120}, eci));
       }},
      {"RGBA", [](CodeScanner& s, const std::string& t, bool eci) {
         return s.scan_pil(code_picture(t, Mode::RGBA, {255, 255, 255, 255}, {120, 0, 0, 255}, eci));
       }},
      {"translucent on transparent", [](CodeScanner& s, const std::string& t, bool eci) {
         return s.scan_pil(code_picture(t, Mode::RGBA, {0, 0, 0, 0}, {0, 0, 80, 170}, eci));
       }},
      {"CMYK", [](CodeScanner& s, const std::string& t, bool eci) {
         return s.scan_pil(code_picture(t, Mode::CMYK, {0, 0, 0, 0}, {0, 0, 0, 255}, eci));
       }},
      {"palette PNG file", [this](CodeScanner& s, const std::string& t, bool eci) {
         const png_color pal[2] = {{10, 10, 60}, {255, 240, 200}};
         std::string f = (dir / "palette.png").string();
         write_palette_png(f, code_picture(t, Mode::L, {255}, {0}, eci), pal);
         return s.scan_file(f);
       }},
  };
  CodeScanner scanner;
  for (const Form& form : forms)
    for (const Text& t : texts) EXPECT_EQ(form.scan(scanner, t.text, t.eci).data, t.text) << form.name << ": " << t.text;
}

TEST(Scan, TheGreyPictureIsTheLayeredConversion) {
  // The one-pass preparation against the step-by-step picture operations:
  // RGBA, pasted onto white through its alpha, converted to grey.
  for (Mode m : {Mode::L, Mode::LA, Mode::RGB, Mode::RGBA, Mode::CMYK}) {
    Picture p(m, 37, 11);
    for (size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<uint8_t>((i * 97 + i / 5 * 13) % 256);
    Picture rgba = imaging::convert(p, Mode::RGBA);
    Picture canvas = imaging::filled(Mode::RGBA, p.width, p.height, {255, 255, 255, 255});
    Picture colour = imaging::merge(Mode::RGB, {imaging::band(rgba, 0), imaging::band(rgba, 1), imaging::band(rgba, 2)});
    Picture mask = imaging::band(rgba, 3);
    imaging::paste(canvas, colour, 0, 0, &mask);
    EXPECT_EQ(grey_for_scan(p), imaging::convert(canvas, Mode::L)) << imaging::mode_name(m);
  }
}

TEST(Scan, FlattenedOverWhiteIsThePastedPicture) {
  // An RGBA picture pasted onto white through its alpha, as RGB; the grey
  // the scanner sees of it is the grey it sees of the RGBA picture itself.
  Picture p(Mode::RGBA, 37, 11);
  for (size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<uint8_t>((i * 97 + i / 5 * 13) % 256);
  p.px(0, 0)[3] = 0, p.px(1, 0)[3] = 255;
  Picture canvas = imaging::filled(Mode::RGB, p.width, p.height, {255, 255, 255});
  Picture colour = imaging::merge(Mode::RGB, {imaging::band(p, 0), imaging::band(p, 1), imaging::band(p, 2)});
  Picture mask = imaging::band(p, 3);
  imaging::paste(canvas, colour, 0, 0, &mask);
  const Picture flat = flatten_over_white(p);
  EXPECT_EQ(flat, canvas);
  EXPECT_EQ(std::vector<uint8_t>(flat.px(0, 0), flat.px(0, 0) + 3), (std::vector<uint8_t>{255, 255, 255}));
  EXPECT_EQ(std::vector<uint8_t>(flat.px(1, 0), flat.px(1, 0) + 3),
            (std::vector<uint8_t>(p.px(1, 0), p.px(1, 0) + 3)));
  EXPECT_EQ(grey_for_scan(flat), grey_for_scan(p));
  // Other modes are converted to RGB.
  Picture grey(Mode::L, 3, 2, 77);
  EXPECT_EQ(flatten_over_white(grey), imaging::convert(grey, Mode::RGB));
}

TEST(Scan, RunsOfEqualPixelsKeepTheLayeredGrey) {
  // Without a resize, rows equal to the one above and pixels equal to the
  // one before repeat their grey: pictures of runs (rendered modules, runs
  // broken in one band only, runs shorter and longer than a compared block,
  // transparent runs over changing colours) against the picture operations.
  auto layered = [](const Picture& p) {
    Picture rgba = imaging::convert(p, Mode::RGBA);
    Picture canvas = imaging::filled(Mode::RGBA, p.width, p.height, {255, 255, 255, 255});
    Picture colour = imaging::merge(Mode::RGB, {imaging::band(rgba, 0), imaging::band(rgba, 1), imaging::band(rgba, 2)});
    Picture mask = imaging::band(rgba, 3);
    imaging::paste(canvas, colour, 0, 0, &mask);
    return imaging::convert(canvas, Mode::L);
  };
  for (Mode m : {Mode::LA, Mode::RGB, Mode::RGBA, Mode::CMYK})
    for (int run : {1, 2, 3, 5, 12, 17, 40}) {
      const int w = 7 * run + 3, h = 3 * run + 2;
      Picture p(m, w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          uint8_t* px = p.px(x, y);
          const int cell = (x / run) * 3 + (y / run) * 5 + (x == w - 1);
          for (int k = 0; k < p.bands(); ++k) px[k] = static_cast<uint8_t>(cell % 4 * 70);
          if (cell % 3 == 0) px[0] = static_cast<uint8_t>(px[0] + 1);  // one band only
          if (m == Mode::LA || m == Mode::RGBA) {
            px[p.bands() - 1] = static_cast<uint8_t>(cell % 5 == 0 ? 0 : cell % 5 == 1 ? 99 : 255);
            if (cell % 5 == 0) px[0] = static_cast<uint8_t>(x * 5 + y);  // hidden colour, changing
          }
        }
      EXPECT_EQ(grey_for_scan(p), layered(p)) << imaging::mode_name(m) << ", runs of " << run;
    }
}

TEST(Scan, ResizedGreyIsByteForByteTheResizedPicturesGrey) {
  // The fused resize and grey conversion against resize_extent step by step,
  // then grey_for_scan (after the conversion to RGB where alpha is dropped):
  // noise, and blocks of equal pixels and rows as rendered codes have them.
  auto noise = [](Mode m, int w, int h) {
    Picture p(m, w, h);
    for (size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<uint8_t>((i * 97 + i / 7 * 13 + i * i % 11) % 256);
    return p;
  };
  auto blocks = [](Mode m, int w, int h, int s) {
    Picture p(m, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < p.bands(); ++k)
          p.px(x, y)[k] = static_cast<uint8_t>(((x / s) * 7 + (y / s) * 3) % 5 * 60 + k * 17 + ((x * y) % 23 == 0));
    return p;
  };
  // Runs in which only one band changes, at every pixel or every few pixels
  // and across row bytes at any offset.
  auto stripes = [](Mode m, int w, int h) {
    Picture p = imaging::filled(m, w, h, std::vector<uint8_t>(static_cast<size_t>(imaging::channels(m)), 200));
    const int k = imaging::channels(m) - 1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p.px(x, y)[(x / 5 + y / 4) % (k + 1)] = static_cast<uint8_t>((x % (1 + y % 7)) ? 10 : 90);
    return p;
  };
  // Modules of three alphas (none, half, full), the colour behind the
  // transparent ones changing within them.
  auto seeThrough = [](Mode m, int w, int h, int s) {
    Picture p = imaging::filled(m, w, h, std::vector<uint8_t>(static_cast<size_t>(imaging::channels(m)), 255));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* px = p.px(x, y);
        const int cell = (x / s) * 5 + (y / s) * 3;
        const uint8_t alpha = cell % 3 == 0 ? 0 : cell % 3 == 1 ? 128 : 255;
        for (int k = 0; k < p.bands(); ++k) px[k] = static_cast<uint8_t>(cell % 2 ? 20 + 30 * k : 230 - 40 * k);
        if (alpha == 0) px[0] = static_cast<uint8_t>(x * 7 + y);
        if (m == Mode::LA) px[1] = alpha;
        if (m == Mode::RGBA) px[3] = alpha;
      }
    return p;
  };
  using Steps = std::vector<ScanStep>;
  struct Case {
    const char* name;
    Picture pic;
    Steps steps;
  };
  std::vector<Case> cases;
  for (Mode m : {Mode::L, Mode::LA, Mode::RGB, Mode::RGBA, Mode::CMYK}) {
    cases.push_back({"noise /2", noise(m, 64, 50), {{32, 25, imaging::Filter::BILINEAR}}});
    cases.push_back({"noise /3 uneven", noise(m, 63, 31), {{21, 10, imaging::Filter::BILINEAR}}});
    cases.push_back({"blocks /2", blocks(m, 492, 492, 12), {{246, 246, imaging::Filter::BILINEAR}}});
    cases.push_back({"blocks /2 /3", blocks(m, 588, 588, 24), {{294, 294, imaging::Filter::BILINEAR}, {98, 98, imaging::Filter::BILINEAR}}});
    cases.push_back({"blocks /5", blocks(m, 350, 345, 10), {{70, 69, imaging::Filter::BILINEAR}}});
    cases.push_back({"blocks /7", blocks(m, 343, 343, 14), {{49, 49, imaging::Filter::BILINEAR}}});
    cases.push_back({"noise x2 nearest", noise(m, 29, 17), {{58, 34, imaging::Filter::NEAREST}}});
    cases.push_back({"no step", blocks(m, 120, 90, 6), {}});
    cases.push_back({"noise x1.6 nearest", noise(m, 20, 15), {{32, 24, imaging::Filter::NEAREST}}});
    cases.push_back({"noise /3 nearest", noise(m, 61, 47), {{20, 15, imaging::Filter::NEAREST}}});
    // Weights that change from pixel to pixel: an odd width halved, a third
    // of 9 pixels a module, a size that is no whole fraction, an enlargement
    // (the border repeated), and pictures narrower than one compared block.
    cases.push_back({"blocks 13 px, odd width halved", blocks(m, 429, 429, 13), {{214, 214, imaging::Filter::BILINEAR}}});
    cases.push_back({"blocks 9 px /3", blocks(m, 405, 405, 9), {{135, 135, imaging::Filter::BILINEAR}}});
    cases.push_back({"blocks 7 px to 5/7", blocks(m, 287, 280, 7), {{205, 200, imaging::Filter::BILINEAR}}});
    cases.push_back({"blocks 3 px x1.5", blocks(m, 40, 33, 3), {{60, 50, imaging::Filter::BILINEAR}}});
    cases.push_back({"noise x1.5", noise(m, 23, 9), {{35, 13, imaging::Filter::BILINEAR}}});
    cases.push_back({"tiny /2", blocks(m, 3, 5, 1), {{1, 2, imaging::Filter::BILINEAR}}});
    cases.push_back({"one column", blocks(m, 1, 40, 3), {{1, 20, imaging::Filter::BILINEAR}}});
    cases.push_back({"one row", blocks(m, 50, 1, 3), {{24, 1, imaging::Filter::BILINEAR}}});
    cases.push_back({"stripes one band /2", stripes(m, 246, 60), {{123, 30, imaging::Filter::BILINEAR}}});
    cases.push_back({"stripes one band /3", stripes(m, 245, 61), {{81, 20, imaging::Filter::BILINEAR}}});
    cases.push_back({"see-through blocks /2", seeThrough(m, 492, 492, 12), {{246, 246, imaging::Filter::BILINEAR}}});
    cases.push_back({"see-through blocks 7 px to 4/7", seeThrough(m, 287, 287, 7), {{164, 164, imaging::Filter::BILINEAR}}});
    // The same source width with another output width: the taps of the
    // last sizes are kept between calls.
    cases.push_back({"blocks /2 again", blocks(m, 492, 246, 12), {{246, 123, imaging::Filter::BILINEAR}}});
    cases.push_back({"blocks /3 same width", blocks(m, 492, 246, 12), {{164, 82, imaging::Filter::BILINEAR}}});
  }
  for (const Case& c : cases)
    for (bool drop : {false, true}) {
      Picture want = c.pic;
      for (const ScanStep& s : c.steps) want = imaging::resize_extent(want, s.width, s.height, s.filter);
      if (drop && want.mode == Mode::RGBA) want = imaging::convert(want, Mode::RGB);
      EXPECT_EQ(grey_for_scan(c.pic, c.steps, drop), grey_for_scan(want))
          << c.name << " " << imaging::mode_name(c.pic.mode) << (drop ? " without alpha" : "");
    }
  EXPECT_THROW(grey_for_scan(noise(Mode::RGB, 8, 8), {{0, 4, imaging::Filter::BILINEAR}}), tools::ValueError);
}

TEST(Scan, FailuresAndScannerReuse) {
  CodeScanner scanner;
  // Nothing but transparency reads as white paper.
  Picture empty(Mode::RGBA, 200, 200, 0);
  try {
    scanner.scan_pil(empty);
    FAIL();
  } catch (const ScanCheckRecognitionFailError& e) {
    EXPECT_STREQ(e.what(), "ScanCheckRecognitionFailError: QR Code NOT recognized.");
    EXPECT_EQ(e.message(), "QR Code NOT recognized.");
  }

  // Two codes side by side.
  QrSymbol a = encode("first"), b = encode("second");
  const int s = 4, e = (a.n + 8) * s;
  Picture two(Mode::L, 2 * e, e, 255);
  draw(two, a, 4 * s, 4 * s, s, {0});
  draw(two, b, e + 4 * s, 4 * s, s, {0});
  try {
    scanner.scan_pil(two);
    FAIL();
  } catch (const ExceptionMultipleCodesFound& ex) {
    EXPECT_EQ(ex.message(), "Ambiguous results.");
  }

  // A bar code of another kind, which zbar itself reads, is not accepted.
  Picture bar = ean13("4006381333931");
  auto bare = bare_zbar(bar);
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0].first, ZBAR_EAN13);
  EXPECT_THROW(scanner.scan_pil(bar), ScanCheckRecognitionFailError);

  // The same scanner still reads after every failure.
  EXPECT_EQ(scanner.scan_pil(code_picture(kUrl, Mode::L, {255}, {0})).data, kUrl);
  EXPECT_THROW(scanner.scan_pil(two), ExceptionMultipleCodesFound);
  EXPECT_EQ(scanner.scan_pil(code_picture("again", Mode::RGB, {255, 255, 255}, {0, 0, 0})).data, "again");

  // The two failures are distinct and belong to the system's error family.
  static_assert(!std::is_base_of_v<ScanCheckRecognitionFailError, ExceptionMultipleCodesFound>);
  static_assert(std::is_base_of_v<tools::MyException, ScanCheckRecognitionFailError>);
}

TEST(Scan, DataWithNulBytesAndWithoutRecoding) {
  CodeScanner scanner;
  const std::string withNul("a\0b", 3);
  Picture p = code_picture(withNul, Mode::L, {255}, {0});
  EXPECT_EQ(scanner.scan_pil(p).data, withNul);
  // Without recoding the symbol's own bytes come back, not the text that a
  // bare zbar scan guesses from them.
  Picture q = code_picture(kMueller, Mode::L, {255}, {0});
  auto bare = bare_zbar(q);
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_NE(bare[0].second, kMueller);
  EXPECT_EQ(scanner.scan_pil(q, false).data, kMueller);
  EXPECT_EQ(scanner.scan_zbar_image(ZbarImage(q), false).data, kMueller);
  // Bytes that are not text read back only undecoded.
  const std::string binary("\xFF\xFE", 2);
  Picture b = code_picture(binary, Mode::L, {255}, {0});
  EXPECT_THROW(scanner.scan_pil(b), tools::UnicodeDecodeError);
  EXPECT_EQ(scanner.scan_pil(b, false).data, binary);
}

TEST_F(TempDir, FilesAndTheirErrors) {
  Picture p = code_picture(kUrl, Mode::RGBA, {255, 255, 255, 255}, {0, 0, 0, 255});
  std::string f = (dir / "code.png").string();
  imaging::write_png(f, p);
  imaging::PicturePtr opened = open_image_file(f);
  EXPECT_EQ(opened->mode, Mode::RGBA);  // unconverted
  EXPECT_EQ(*opened, p);
  CodeScanner scanner;
  EXPECT_EQ(scanner.scan_file(f).data, kUrl);
  try {
    scanner.scan_file((dir / "missing.png").string());
    FAIL();
  } catch (const tools::IOError& e) {
    EXPECT_EQ(e.errnum, 2);
  }
}

// The written-size read: both decoders on the grey picture as it is.
TEST(Scan, WrittenSizeReadOfBothDecoders) {
  CodeScanner scanner;
  const Picture code = grey_for_scan(code_picture(kUrl, Mode::RGB, {255, 255, 255}, {0, 0, 0}));
  EXPECT_EQ(scanner.read_written_size(code).data, kUrl);
  EXPECT_THROW(scanner.read_written_size(Picture(Mode::L, 200, 200, 255)), ScanCheckRecognitionFailError);
  QrSymbol a = encode("first"), b = encode("second");
  const int s = 4, e = (a.n + 8) * s;
  Picture two(Mode::L, 2 * e, e, 255);
  draw(two, a, 4 * s, 4 * s, s, {0});
  draw(two, b, e + 4 * s, 4 * s, s, {0});
  EXPECT_THROW(scanner.read_written_size(two), ExceptionMultipleCodesFound);
  EXPECT_THROW(scanner.read_written_size(code_picture(kUrl, Mode::RGB, {255, 255, 255}, {0, 0, 0})), tools::ValueError);
  // The scanner reads as before afterwards.
  EXPECT_EQ(scanner.scan_pil(code).data, kUrl);
}

// The written-size read of clean codes at every small module size, set
// against the two readers it stands for: a bare zbar scanner over every
// pixel line (as zbarimg reads) and zxing-cpp with its defaults. It passes
// exactly the pictures both of them read. At 2 and 3 pixels a module a scan
// of every third line misses the symbol.
TEST(Scan, WrittenSizeReadAtSmallModuleSizesPassesExactlyWhatBothReadersRead) {
  CodeScanner scanner;
  int both = 0;
  for (const std::string& text : {std::string("short"), std::string(kUrl), std::string(120, 'q')})
    for (int s = 1; s <= 8; ++s)
      for (int border : {1, 4}) {
        SCOPED_TRACE(std::to_string(text.size()) + " bytes, " + std::to_string(s) + " px a module, border " +
                     std::to_string(border));
        const Picture grey = grey_for_scan(code_picture(text, Mode::RGB, {255, 255, 255}, {0, 0, 0}, false, s, border));
        const auto z = bare_zbar(grey);
        const bool zbarReads = z.size() == 1 && z[0].second == text;
        const bool zxingReads = testkit::zxing_qr_symbols(grey.data, grey.width, grey.height) == std::vector<std::string>{text};
        bool passes = false;
        try {
          passes = scanner.read_written_size(grey).data == text;
        } catch (const ScanCheckRecognitionFailError&) {
        }
        EXPECT_EQ(passes, zbarReads && zxingReads) << "zbar " << zbarReads << ", zxing-cpp " << zxingReads;
        if (s >= 2 && border == 4) {
          EXPECT_TRUE(zbarReads && zxingReads);  // clean codes: both readers read them
          EXPECT_TRUE(passes);
        }
        both += zbarReads && zxingReads;
      }
  EXPECT_GT(both, 0);
}

// A code on which zbar's reading is marginal: version 5, level H, 4 pixels a
// module and a border of 4 modules, with 40 blots of 3 x 3 pixels, light or
// dark, dropped into its three finder patterns at places drawn by a seeded
// generator (the same picture on every run). Whether zbar reads it depends
// on what the zbar scanner has scanned before.
const std::string kBlotted = "https://www.example.com/damaged?id=4711";

Picture blotted_code() {
  const int s = 4, border = 4;
  QRcode* q = QRcode_encodeString8bit(kBlotted.c_str(), 5, QR_ECLEVEL_H);
  if (!q) throw std::runtime_error("libqrencode failed");
  const int n = q->width, e = (n + 2 * border) * s;
  Picture pic(Mode::L, e, e, 255);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c)
      if (q->data[r * n + c] & 1)
        for (int y = 0; y < s; ++y)
          for (int x = 0; x < s; ++x) pic.px((border + c) * s + x, (border + r) * s + y)[0] = 0;
  QRcode_free(q);
  std::mt19937 rng(29);
  for (int k = 0; k < 40; ++k) {
    const unsigned f = rng() % 3;  // upper left, upper right, lower left
    const int fx = f == 1 ? n - 9 : 0, fy = f == 2 ? n - 9 : 0;
    const int px = (border + fx) * s + static_cast<int>(rng() % (9 * s));
    const int py = (border + fy) * s + static_cast<int>(rng() % (9 * s));
    const uint8_t v = (rng() & 1) ? 0 : 255;
    for (int y = py; y < py + 3 && y < e; ++y)
      for (int x = px; x < px + 3 && x < e; ++x) pic.px(x, y)[0] = v;
  }
  return pic;
}

// What a scan makes of a picture: its data, or which failure.
std::string verdict(CodeScanner& scanner, const Picture& pic) {
  try {
    return scanner.scan_pil(pic).data;
  } catch (const ScanCheckRecognitionFailError&) {
    return "(not recognized)";
  } catch (const ExceptionMultipleCodesFound&) {
    return "(ambiguous)";
  }
}

// A scan's verdict is the picture's alone: on the marginal picture, one
// scanner that has made 0 to 130 scans of other pictures (past its own
// renewal, were it renewed after a number of scans) reads as a fresh one.
TEST(Scan, AVerdictDependsOnThePictureAloneNotOnTheScannersHistory) {
  const Picture damaged = blotted_code();
  const std::vector<Picture> others = {
      code_picture(kUrl, Mode::L, {255}, {0}), Picture(Mode::L, 120, 120, 255),
      code_picture("another code", Mode::RGB, {250, 250, 200}, {20, 40, 120}, false, 3)};

  // The picture is one where history would matter: a bare zbar scanner,
  // configured as the scan check's, reads it differently from a fresh one
  // after some of the same scans.
  auto bare = [] {
    zbar_image_scanner_t* sc = zbar_image_scanner_create();
    zbar_image_scanner_set_config(sc, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(sc, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(sc, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_scanner_parse_config(sc, "x-density=1");
    zbar_image_scanner_parse_config(sc, "y-density=1");
    return std::unique_ptr<zbar_image_scanner_t, void (*)(zbar_image_scanner_t*)>(sc, zbar_image_scanner_destroy);
  };
  auto bare_reads = [](zbar_image_scanner_t* sc, const Picture& grey) {
    zbar_image_t* im = zbar_image_create();
    zbar_image_set_format(im, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(im, static_cast<unsigned>(grey.width), static_cast<unsigned>(grey.height));
    zbar_image_set_data(im, grey.data.data(), grey.data.size(), nullptr);
    zbar_scan_image(sc, im);
    const bool read = zbar_image_first_symbol(im) != nullptr;
    zbar_image_destroy(im);
    return read;
  };
  const bool freshBareReads = bare_reads(bare().get(), damaged);
  auto used = bare();
  int differ = 0;
  for (size_t i = 0; i <= 130; ++i) {
    differ += bare_reads(used.get(), damaged) != freshBareReads;
    bare_reads(used.get(), grey_for_scan(others[i % others.size()]));
  }
  ASSERT_GT(differ, 0) << "zbar reads this picture alike whatever it scanned before: no test of the scanner";

  CodeScanner first;
  const std::string fresh = verdict(first, damaged);
  CodeScanner scanner;
  for (size_t i = 0; i <= 130; ++i) {
    ASSERT_EQ(verdict(scanner, damaged), fresh) << "after " << 2 * i << " scans, " << i << " of them of other pictures";
    verdict(scanner, others[i % others.size()]);
  }
}

// zbar keeps some memory for every image a scanner scans until the scanner
// is destroyed; the heap in use stays flat over many scans of one
// CodeScanner, and every verdict stays what it was.
TEST(Scan, HeapStaysFlatOverManyScansOfOneScanner) {
  CodeScanner scanner;
  const Picture code = grey_for_scan(code_picture(kUrl, Mode::RGB, {255, 255, 255}, {0, 0, 0}, false, 2, 2));
  const Picture blank(Mode::L, 40, 40, 255);
  auto scans = [&](int n) {
    for (int i = 0; i < n; ++i) {
      if (i % 4 == 3) {
        EXPECT_THROW(scanner.scan_pil(blank), ScanCheckRecognitionFailError);
      } else {
        ASSERT_EQ(scanner.scan_pil(code).data, kUrl) << "scan " << i;
      }
    }
  };
  scans(128);  // whatever a first use sets up
  const size_t before = mallinfo2().uordblks;
  scans(4000);
  const size_t after = mallinfo2().uordblks;
  // Kept for every scan, 4000 scans would hold several hundred KiB more.
  EXPECT_LT(after, before + 64 * 1024) << before << " -> " << after << " bytes in use";
}
