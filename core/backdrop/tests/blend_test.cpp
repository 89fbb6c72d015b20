/*
 * Checks the four blend functions on single pixels, on a full grid of values and alphas, inside
 * and outside a box, and with input they must refuse. Expected numbers are written out by hand or
 * computed in double precision, so they do not depend on the float steps under test. Each test
 * builds its own pictures and shares nothing with the others.
 */
#include "backdrop/blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "imaging/convert.h"
#include "tools/errors.h"

using namespace backdrop;
using imaging::Mode;
using imaging::Picture;

namespace {

// The sample count must match the mode (L 1, LA 2, RGB 3, RGBA 4), or the blend functions throw
// for a size mismatch.
Picture px1(Mode m, std::vector<uint8_t> s) {
  Picture p(m, 1, 1);
  p.data = std::move(s);
  return p;
}

}  // namespace

TEST(Blend, WorkedExamples) {
  // One pixel each: code image and picture before, the call, the changed
  // array after (the code image for blend and blend_masked, the picture for
  // the two others).
  using Fn = std::function<void(Picture& code, Picture& pic)>;
  // These wrappers give all calls one signature, so a single table can hold them. The flatten and
  // fill wrappers ignore the code image.
  const Fn soft = [](Picture& c, Picture& p) { blend(c, p); };
  const Fn softLight = [](Picture& c, Picture& p) { blend(c, p, {}, true); };
  const Fn hard = [](Picture& c, Picture& p) { blend_masked(c, p); };
  const Fn hardLight = [](Picture& c, Picture& p) { blend_masked(c, p, {}, true); };
  const Fn flat255 = [](Picture&, Picture& p) { blend_alpha(std::vector<double>{255, 255, 255}, p); };
  const Fn fill = [](Picture&, Picture& p) { blend_alpha_masked(std::vector<double>{10.9, 20, 30}, p); };
  struct Case {
    const char* what;
    Picture code, pic;
    Fn fn;
    // Tells which of the two arrays the call may alter; the loop below demands that the other
    // stays equal to its start value.
    bool changesCode;
    std::vector<uint8_t> after;
  };
  const Mode L = Mode::L, LA = Mode::LA, RGB = Mode::RGB, RGBA = Mode::RGBA;
  // The first row worked through: α = 128/255 = 0.502, so 100·0.498 + 200·0.502 = 150.2, and with
  // the bias 150.7 is cut to 150.
  const Case cases[] = {
      {"code 100, picture 200, alpha 128", px1(L, {100}), px1(LA, {200, 128}), soft, true, {150}},
      {"alpha 0 leaves the code", px1(L, {100}), px1(LA, {200, 0}), soft, true, {100}},
      {"alpha 255 gives the picture", px1(L, {100}), px1(LA, {201, 255}), soft, true, {201}},
      {"light: 0 under 255", px1(L, {0}), px1(LA, {255, 255}), softLight, true, {127}},
      {"light: 255 under 0", px1(L, {255}), px1(LA, {0, 255}), softLight, true, {127}},
      {"RGB code, RGBA picture", px1(RGB, {100, 0, 255}), px1(RGBA, {200, 255, 0, 128}), soft, true, {150, 128, 127}},
      {"code alpha 128 under alpha 128", px1(RGBA, {0, 0, 0, 128}), px1(RGBA, {0, 0, 0, 128}), soft, true, {0, 0, 0, 192}},
      {"code alpha 0 under alpha 255", px1(RGBA, {0, 0, 0, 0}), px1(RGBA, {9, 9, 9, 255}), soft, true, {9, 9, 9, 255}},
      {"code alpha 0 under alpha 255, light", px1(RGBA, {0, 0, 0, 0}), px1(RGBA, {0, 0, 0, 255}), softLight, true,
       {0, 0, 0, 127}},
      {"masked: alpha 1 copies exactly", px1(RGBA, {1, 2, 3, 4}), px1(RGBA, {200, 100, 50, 1}), hard, true,
       {200, 100, 50, 1}},
      {"masked: alpha 0 keeps the code", px1(RGB, {1, 2, 3}), px1(RGBA, {200, 100, 50, 0}), hard, true, {1, 2, 3}},
      {"masked light: 255+255, 0+255, 201+3", px1(RGB, {255, 0, 201}), px1(RGBA, {255, 255, 3, 9}), hardLight, true,
       {254, 127, 101}},
      {"masked light, grey picture: plain copy", px1(L, {10}), px1(LA, {201, 5}), hardLight, true, {201}},
      {"flatten onto 255: value 0, alpha 128", px1(L, {0}), px1(RGBA, {0, 0, 0, 128}), flat255, false,
       {127, 127, 127, 128}},
      {"flatten onto 255: alpha 0", px1(L, {0}), px1(RGBA, {0, 10, 20, 0}), flat255, false, {255, 255, 255, 0}},
      {"flatten onto 255: alpha 255", px1(L, {0}), px1(RGBA, {0, 10, 20, 255}), flat255, false, {0, 10, 20, 255}},
      {"fill: alpha 0 takes the colour, truncated", px1(L, {0}), px1(RGBA, {1, 2, 3, 0}), fill, false,
       {10, 20, 30, 0}},
      {"fill: alpha 1 stays", px1(L, {0}), px1(RGBA, {1, 2, 3, 1}), fill, false, {1, 2, 3, 1}},
  };
  for (const Case& c : cases) {
    // The calls work in place, so they get copies and the table keeps the values from before.
    Picture code = c.code, pic = c.pic;
    c.fn(code, pic);
    EXPECT_EQ(c.changesCode ? code.data : pic.data, c.after) << c.what;
    EXPECT_EQ(c.changesCode ? pic : code, c.changesCode ? c.pic : c.code) << c.what << ": the other array changed";
  }
}

TEST(Blend, EveryAlphaRoundsToTheNearestValue) {
  // Over all values and alphas the stored value is the exact blend rounded,
  // the bias below one half moving it by at most 128/255 (never by a whole step).
  Picture code(Mode::L, 256, 256), pic(Mode::LA, 256, 256);
  // Column x is the code value and row y the alpha. The picture value runs against the code value,
  // 255 - x, so the grid covers both directions of change.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      code.px(x, y)[0] = static_cast<uint8_t>(x);
      pic.px(x, y)[0] = static_cast<uint8_t>(255 - x);
      pic.px(x, y)[1] = static_cast<uint8_t>(y);
    }
  Picture out = code;
  blend(out, pic);
  double worst = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double a = y / 255.0, exact = x * (1 - a) + (255 - x) * a;
      worst = std::max(worst, std::abs(out.px(x, y)[0] - exact));
    }
  // Exact results are multiples of 1/255. A fraction of 128/255 plus the bias of 127/255 lands
  // right on a whole number, where float rounding may fall just short and keep the lower value,
  // 128/255 away. The 1e-4 leaves room for rounding in this check's own arithmetic.
  EXPECT_LE(worst, 128.0 / 255.0 + 1e-4);
}

// The channel count is tested before anything else. Otherwise the three-component colour would
// throw here, as an RGB picture counts as having two colour channels and an alpha.
TEST(Blend, ThreeChannelPicturesAreIgnored) {
  Picture code(Mode::RGB, 2, 2, 7), pic(Mode::RGB, 2, 2, 200);
  const Picture code0 = code, pic0 = pic;
  blend(code, pic);
  blend_masked(code, pic, {}, true);
  blend_alpha(std::vector<double>{255, 255, 255}, pic);
  blend_alpha_masked(std::vector<double>{255, 255, 255}, pic);
  EXPECT_EQ(code, code0);
  EXPECT_EQ(pic, pic0);
}

TEST(Blend, NothingOutsideTheBoxChanges) {
  // A 6 x 5 RGBA code image and picture; the box (1, 2, 4, -) reaches the
  // bottom edge, and an end beyond the edge counts as the edge.
  for (int fn = 0; fn < 4; ++fn) {
    Picture code(Mode::RGBA, 6, 5, 40), pic(Mode::RGBA, 6, 5, 0);
    // Alpha is 0 at every third pixel and 128 elsewhere. With six columns that makes columns 0 and
    // 3 transparent, so the box, columns 1 to 3, holds pixels for the blends as well as for the
    // fill of transparent ones.
    for (size_t i = 0; i < pic.data.size(); ++i) pic.data[i] = static_cast<uint8_t>(i % 4 == 3 ? (i % 3 ? 128 : 0) : 250);
    const Picture code0 = code, pic0 = pic;
    const Box box{1, 2, 4, std::nullopt};
    const Box wide{1, 2, 4, 99};
    switch (fn) {
      case 0: blend(code, pic, box); break;
      case 1: blend_masked(code, pic, wide, true); break;
      case 2: blend_alpha(std::vector<double>{0, 0, 0}, pic, box); break;
      case 3: blend_alpha_masked(std::vector<double>{9, 9, 9}, pic, wide); break;
    }
    // Functions 0 and 1 write to the code image, 2 and 3 to the picture.
    Picture& changed = fn < 2 ? code : pic;
    const Picture& before = fn < 2 ? code0 : pic0;
    bool inside = false;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x)
        for (int k = 0; k < 4; ++k) {
          // There is no lower limit to test, since both boxes reach the last row.
          const bool in = x >= 1 && x < 4 && y >= 2;
          if (!in) {
            EXPECT_EQ(changed.px(x, y)[k], before.px(x, y)[k]) << fn << " at " << x << "," << y << "," << k;
          }
          // Without this flag a function that did nothing at all would pass.
          inside = inside || (in && changed.px(x, y)[k] != before.px(x, y)[k]);
        }
    EXPECT_TRUE(inside) << fn;
    if (fn >= 2) {
      // Flattening and filling must leave alpha alone inside the box too, which the loop above
      // does not check.
      EXPECT_EQ(imaging::band(changed, 3).data, imaging::band(before, 3).data) << "alpha changed";
    }
  }
}

TEST(Blend, ColourFromSettingsAndShortColours) {
  // A tuple value as the settings hold overlayBgCol; fewer components treat
  // fewer channels.
  Picture p = px1(Mode::RGBA, {0, 0, 0, 0});
  blend_alpha_masked(tools::Value(tools::Tuple{200, 100, 50}), p);
  EXPECT_EQ(p.data, (std::vector<uint8_t>{200, 100, 50, 0}));
  Picture q = px1(Mode::RGBA, {0, 0, 0, 128});
  // One component treats channel 0 only: 0 moves towards 255 and ends at 127, while the other two
  // channels keep their 0.
  blend_alpha(std::vector<double>{255}, q);
  EXPECT_EQ(q.data, (std::vector<uint8_t>{127, 0, 0, 128}));
  // A grey-and-alpha picture has one colour channel, so one component is the most it accepts.
  Picture g = px1(Mode::LA, {0, 0});
  blend_alpha_masked(std::vector<double>{77}, g);
  EXPECT_EQ(g.data, (std::vector<uint8_t>{77, 0}));
}

TEST(Blend, CallsOutsideTheShapesFail) {
  Picture rgba(Mode::RGBA, 2, 2), la(Mode::LA, 2, 2), grey(Mode::L, 2, 2), rgb(Mode::RGB, 2, 2);
  Picture big(Mode::RGB, 3, 2);
  EXPECT_THROW(blend(big, rgba), tools::ValueError);          // sizes differ
  EXPECT_THROW(blend(grey, rgba), tools::ValueError);         // RGBA picture, grey code image
  EXPECT_THROW(blend_masked(rgb, la), tools::ValueError);     // grey picture, colour code image
  EXPECT_THROW(blend_alpha(std::vector<double>{1, 2, 3}, la), tools::ValueError);  // too many components
  // The range check refuses 300 rather than clipping it.
  EXPECT_THROW(blend_alpha_masked(std::vector<double>{300, 0, 0}, rgba), tools::ValueError);
  // Unlike an end beyond the edge, a negative entry is an error.
  EXPECT_THROW(blend(rgb, rgba, Box{-1, 0, 2, 2}), tools::ValueError);
  // A string is neither tuple nor list, so it fails while the colour is being unpacked, before the
  // picture is looked at.
  EXPECT_THROW(blend_alpha(tools::Value("white"), rgba), tools::TypeError);
}
