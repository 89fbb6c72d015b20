// Middle shortening of paths and texts, and wrap widths: plain functions,
// measured here at 10 pixels per character.
#include "widgetkit/fittext.h"

#include <gtest/gtest.h>

#include "tools/text.h"

namespace {

namespace wk = widgetkit;

int ten_per_char(const std::string& s) { return 10 * static_cast<int>(tools::utf8_length(s)); }

TEST(ShortenMiddle, Table) {
  const std::string longName(300, 'n');
  struct Case {
    std::string text;
    int width;
    std::string expect;
  } cases[] = {
      {"/home/user/out", 140, "/home/user/out"},                            // fits exactly: unchanged
      {"/home/user/projects/batch/out", 170, "/home/…/batch/out"},          // as many last components as fit
      {"/home/user/projects/batch/out", 160, "/home/…/out"},
      {"C:\\Users\\me\\projects\\file.xls", 150, "C:\\…\\file.xls"},       // backslashes too
      {"rel/aaaaaaaaaa/bbbbbbbbbb/c.png", 150, "rel/…/c.png"},
      {"/tmp/" + longName + ".png", 200, "/tmp/nnnn…nnnnnn.png"},            // not even the last one fits
      {"abcdefghij", 50, "ab…ij"},                                          // no path: start and end
      {"äöüßäöüß", 50, "äö…üß"},                                            // whole characters only
      {"abcdefghij", 5, "…"},                                               // nothing fits
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    const std::string got = wk::shorten_middle(c.text, c.width, ten_per_char);
    EXPECT_EQ(got, c.expect) << c.text << " in " << c.width;
    EXPECT_TRUE(tools::is_valid_utf8(got)) << got;
    if (c.width >= 10) {
      EXPECT_LE(ten_per_char(got), c.width) << got;
    }
  }
}

TEST(WrapWidth, Table) {
  struct Case {
    int width, inset, minimum, expect;
  } cases[] = {
      {400, 3, 40, 394},  // the label less its inset on both sides
      {47, 3, 40, 41},
      {45, 3, 40, 40},    // never below the minimum
      {1, 3, 40, 40},     // a label not laid out yet
      {10, 0, 0, 10},
  };
  for (const auto& c : cases) EXPECT_EQ(wk::wrap_width(c.width, c.inset, c.minimum), c.expect) << c.width;
}

}  // namespace
