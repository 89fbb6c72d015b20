// The value lists of the combo boxes and the conversions between shown
// texts and settings, without a window.
#include <gtest/gtest.h>

#include "contentpane/contentpane.h"
#include "testkit/errors.h"
#include "tools/errors.h"

namespace {

namespace cp = contentpane;

TEST(ValueLists, EasyAndExpert) {
  auto easy = cp::value_lists("easy");
  auto expert = cp::value_lists("expert");
  // The loop below runs only to each list's own size, so a list that came out too short would pass
  // it; the lengths are pinned here first.
  ASSERT_EQ(easy.valuesQrVersion.size(), 20u);
  ASSERT_EQ(expert.valuesQrVersion.size(), 40u);
  for (auto* v : {&easy.valuesQrVersion, &expert.valuesQrVersion})
    for (size_t i = 0; i < v->size(); ++i) {
      // The index is one less than the version: 4, 12, 13 and 16 stand for versions 5, 13, 14 and
      // 17, which carry the mark in both lists.
      const bool marked = i == 4 || i == 12 || i == 13 || i == 16;
      EXPECT_EQ((*v)[i], std::to_string(i + 1) + (marked ? "!" : "")) << i;
    }
  EXPECT_EQ(easy.valuesModuleSize.back(), "64");
  EXPECT_EQ(expert.valuesModuleSize.back(), "99");
  EXPECT_EQ(easy.valuesMaskPattern,
            (std::vector<std::string>{"optB", "optA!", "auto", "0", "1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(expert.valuesMaskPattern.front(), "-2");
  EXPECT_EQ(expert.valuesMaskPattern.back(), "8");
  // With the ends -2 and 8, eleven entries are just enough for every whole number between them.
  EXPECT_EQ(expert.valuesMaskPattern.size(), 11u);
  // The position is the level's two-bit number in the QR format information (M 0, L 1, H 2, Q 3),
  // so the order must not be sorted by strength.
  EXPECT_EQ(easy.eclLabelByLevel, (std::vector<std::string>{"M (15%)", "L (7%)", "H (30%)", "Q (25%)"}));
  EXPECT_EQ(easy.drawMgLabelByValue, (std::vector<std::string>{"0%", "100%", "50%"}));
  EXPECT_EQ(easy.valuesDpi, (std::vector<std::string>{"100", "150", "200", "300!", "350", "400", "600", "1200"}));
  EXPECT_EQ(cp::value_lists("Easy").valuesQrVersion.size(), 40u);  // only "easy" exactly is easy
}

TEST(Conversions, ShownTextsToSettingsAndBack) {
  EXPECT_EQ(cp::version_of("5!"), 5);
  EXPECT_EQ(cp::version_of(" 17! "), 17);
  // Unlike dpi_of, which returns no value for text it can't read, version_of throws.
  EXPECT_EQ(testkit::message_of<tools::ValueError>([] { cp::version_of("five"); }),
            "invalid literal for int() with base 10: 'five'");
  const std::pair<const char*, int> masks[] = {{"auto", -1}, {"optA!", 9}, {"optB", 10}, {"3", 3}, {"-2", -2}};
  for (auto& [text, value] : masks) {
    EXPECT_EQ(cp::mask_of(text), value) << text;
    EXPECT_EQ(cp::mask_text(value), text) << text;
  }
  // Both limits, 10 and 3000, are accepted.
  const std::pair<const char*, std::optional<int>> dpis[] = {
      {"300!", 300}, {"250", 250}, {"10", 10}, {"3000", 3000}, {"5", std::nullopt},
      {"3001", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {" 600 ", 600}};
  for (auto& [text, value] : dpis) EXPECT_EQ(cp::dpi_of(text), value) << text;
  EXPECT_EQ(cp::dpi_text(300), "300!");
  EXPECT_EQ(cp::dpi_text(250), "250");
  // A version the easy list does not hold shows as its number.
  auto easy = cp::value_lists("easy").valuesQrVersion;
  EXPECT_EQ(cp::version_text(easy, 5), "5!");
  // 20 is the list's last entry; 25 lies past its end and 0 before its start.
  EXPECT_EQ(cp::version_text(easy, 20), "20");
  EXPECT_EQ(cp::version_text(easy, 25), "25");
  EXPECT_EQ(cp::version_text(easy, 0), "0");
}

TEST(Displays, CountAndPrintSizeTexts) {
  EXPECT_EQ(cp::chars_left_text("easy", 17, 120, 272, "|b"), "17/32");
  EXPECT_EQ(cp::chars_left_text("expert", 17, 120, 272, "|b"), "ca. 17 left, (120/272 bits) |b");
  // A negative count is shown as it is, not cut off at zero.
  EXPECT_EQ(cp::chars_left_text("easy", -3, 300, 272, "|b"), "-3/32");
  // Pixels / dpi * unit factor, to three decimals: 348 / 300 * 2.54 = 2.9464, shown as 2.946.
  EXPECT_EQ(cp::print_size_text(300, 348, 300, 2.54), "2.540 (2.946)");
  EXPECT_EQ(cp::print_size_text(300, 348, 300, 1.0), "1.000 (1.160)");
  // 2 / 3 gives 0.667, so the division must not be done in integers.
  EXPECT_EQ(cp::print_size_text(2, 1, 3, 1.0), "0.667 (0.333)");
}

}  // namespace
