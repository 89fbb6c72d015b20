// The stand-alone run's picture of a symbol.
#include <gtest/gtest.h>

#include "draw.h"
#include "symbolcode/symbolcode.h"

using namespace symbolcode;

TEST(DrawSymbolImage, SizeAndSquares) {
  struct Case { int version, side; };
  for (const Case c : {Case{1, 290}, Case{5, 450}, Case{40, 1850}}) {
    SymbolCode qr(c.version, ErrorCorrectLevel::L);
    qr.add_data_8bit("0");
    qr.make({.forcePattern = 3});
    const imaging::Picture im = draw_symbol_image(qr);
    EXPECT_EQ(im.mode, imaging::Mode::RGB);
    ASSERT_EQ(im.width, c.side);
    ASSERT_EQ(im.height, c.side);
    // The quiet zone strips stay white; the finder corner starts at (40, 40).
    for (int i = 0; i < c.side; ++i)
      for (int k = 0; k < 40; ++k) {
        ASSERT_EQ(im.px(i, k)[0], 255);
        ASSERT_EQ(im.px(k, i)[0], 255);
      }
    EXPECT_EQ(im.px(40, 40)[0], 0);
    EXPECT_EQ(im.px(49, 49)[0], 0);
    // Every module is a 10 x 10 square of its colour.
    const int n = qr.module_count;
    for (int r = 0; r < n; ++r)
      for (int col = 0; col < n; ++col) {
        const uint8_t want = (*qr.Q)(r, col) ? 0 : 255;
        ASSERT_EQ(im.px((col + 4) * 10, (r + 4) * 10)[1], want);
        ASSERT_EQ(im.px((col + 4) * 10 + 9, (r + 4) * 10 + 9)[2], want);
      }
  }
}

TEST(DrawSymbolImage, NeedsABuiltSymbol) {
  SymbolCode qr(1, ErrorCorrectLevel::L);
  EXPECT_THROW(draw_symbol_image(qr), tools::MyException);
  qr.add_data_8bit("0");
  qr.make();
  qr.clear_data();
  EXPECT_THROW(draw_symbol_image(qr), tools::MyException);
}
