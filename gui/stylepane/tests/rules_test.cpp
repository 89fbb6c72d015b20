// The design options pane's plain rules: the size line, the mirrored
// choices, the verdict table and the failure texts of maximizing.
#include <gtest/gtest.h>

#include "stylepane/stylepane.h"

using namespace stylepane;
using tools::Value;

// The width reaches size_percent as a function, so the cases can cover a reference of 0 and one
// that throws as well as a plain number. Both end as "--", as does a size that is not a number.
// With 400 as reference, 100 gives 100/400 = 25.0%, and one decimal is kept, so 1 of 3 reads
// 33.3%.
TEST(StyleRules, SizePercentAndItsText) {
  auto w400 = [] { return 400; };
  EXPECT_EQ(percent_text(size_percent(Value(100), w400)), "25.0%");
  EXPECT_EQ(percent_text(size_percent(Value(-200), w400)), "50.0%") << "the magnitude counts";
  EXPECT_EQ(percent_text(size_percent(Value(1), [] { return 3; })), "33.3%");
  EXPECT_EQ(percent_text(size_percent(Value(100), [] { return 0; })), "--");
  EXPECT_EQ(percent_text(size_percent(Value(100), []() -> int { throw tools::ValueError("no symbol"); })), "--");
  EXPECT_EQ(percent_text(size_percent(Value("big"), w400)), "--");
}

// The limit is inclusive: for a 120 x 40 picture 120 passes and 121 warns. The sign counts here,
// unlike in the percentage, so -200 raises no warning, and without a picture even 100000 is
// accepted.
TEST(StyleRules, SizeWarningComparesWithSign) {
  auto pic = imaging::share(imaging::Picture(imaging::Mode::RGBA, 120, 40));
  EXPECT_FALSE(size_warning(Value(120), pic));
  EXPECT_TRUE(size_warning(Value(121), pic));
  EXPECT_FALSE(size_warning(Value(-200), pic));
  EXPECT_FALSE(size_warning(Value(100000), nullptr));
}

// An unknown word and an empty setting are both shown as "light", yet toggling them gives "light"
// too. The toggle therefore has to look at the setting itself and not at the shown choice, which
// would lead to "dark".
TEST(StyleRules, MirroredChoices) {
  struct {
    Value typeFq;
    const char* shown;
    const char* toggled;
  } paints[] = {{Value("light"), "light", "dark"}, {Value("white"), "light", "dark"},
                {Value("dark"), "dark", "light"},  {Value("black"), "dark", "light"},
                {Value("other"), "light", "light"}, {Value(), "light", "light"}};
  for (const auto& p : paints) {
    EXPECT_EQ(paint_choice(p.typeFq), p.shown) << p.typeFq.str();
    EXPECT_EQ(toggled_paint(p.typeFq), p.toggled) << p.typeFq.str();
  }
  EXPECT_EQ(transparency_choice(Value()), "none/img");
  EXPECT_EQ(transparency_choice(Value("")), "none/img");
  EXPECT_EQ(transparency_choice(Value("border")), "border");
  // The way back stores none, so a setting that held an empty text does not come back as an empty
  // text.
  EXPECT_TRUE(transparency_setting("none/img").is_none());
  EXPECT_EQ(transparency_setting("border"), Value("border"));
  EXPECT_EQ(transparency_setting("color"), Value("color"));
}

// The percentage is reserve/correctable, so 3 of 4 gives 75.0% and -1 of 4 gives -25.0%. For a
// recognized code the reserve picks the colour. An ap flag outweighs recognized: 3/4 with both set
// still reads NOT recognized and turns red.
TEST(StyleRules, VerdictTable) {
  struct {
    int reserve, correctable;
    bool recognized, ap;
    Verdict want;
  } cases[] = {
      {3, 4, true, false, {"3/4 (75.0%)  Recognized.", "black"}},
      {0, 4, true, false, {"0/4 (0.0%)  Recognized.", "dark orange"}},
      {1, 4, true, false, {"1/4 (25.0%)  Recognized.", "dark blue"}},
      {2, 4, true, false, {"2/4 (50.0%)  Recognized.", "black"}},
      {-1, 4, true, false, {"-1/4 (-25.0%)  Recognized.", "red"}},
      {3, 4, true, true, {"3/4 (75.0%) NOT recognized! AP", "red"}},
      {2, 4, false, false, {"2/4 (50.0%) NOT recognized!", "red"}},
      {0, 7, false, true, {"0/7 (0.0%) NOT recognized! AP", "red"}},
  };
  for (const auto& c : cases) EXPECT_EQ(check_verdict(c.reserve, c.correctable, c.recognized, c.ap), c.want) << c.want.text;
  EXPECT_EQ(unmeasured_verdict(), (Verdict{" NOT recognized!", "red"}));
}

// A nullopt means that the function has no text for this error, which differs from an empty text;
// shrinking and a foreign ValueError are such cases. The design texts word the same exceptions
// differently, without "Maximize".
TEST(StyleRules, MaximizeFailureTexts) {
  using namespace codedoc;
  EXPECT_EQ(maximize_error_text(ExceptionMaximizeNoOverlay()), "Error Maximize: no overlay image");
  EXPECT_EQ(maximize_error_text(ExceptionMaximizeTooLarge(3000)), "Error Maximize: image size limit");
  EXPECT_EQ(maximize_error_text(ExceptionMaximizeMultiple()), "Error Maximize: multiple codes found");
  EXPECT_EQ(maximize_error_text(ExceptionMaximizeIterations(25)), "Error Maximize: maximum iterations");
  EXPECT_EQ(maximize_error_text(ExceptionCodeLengthOverflow()), "Error Maximize: code length overflow");
  EXPECT_EQ(maximize_error_text(ExceptionWrongDataType()), "Error Maximize: wrong datatype");
  EXPECT_EQ(maximize_error_text(ExceptionMaximizePlainCodeNotWorking()), "Error Maximize: Plain code not working");
  EXPECT_EQ(maximize_error_text(ExceptionCodeTooLarge()), "Maximize: Code too large (max:2500px)");
  EXPECT_EQ(maximize_error_text(ExceptionMaximizeShrinking()), std::nullopt);
  EXPECT_EQ(maximize_error_text(tools::ValueError("x")), std::nullopt);
  EXPECT_EQ(design_error_text(ExceptionCodeTooLarge()), "Code too large (max:2500px)");
  EXPECT_EQ(design_error_text(ExceptionCodeLengthOverflow()), "Error: code length overflow");
  EXPECT_EQ(design_error_text(ScanCheckFailError("Scan check does not match.")), "ScanCheckFailError: Scan check does not match.");
  EXPECT_EQ(design_error_text(tools::ValueError("x")), std::nullopt);
}
