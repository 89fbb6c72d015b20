// The newline convention of one-line entries (no display needed).
#include <gtest/gtest.h>

#include "richentry/richentry.h"

namespace {

struct Case {
  std::string in, out;
};

TEST(EscapeNewlines, Table) {
  const Case cases[] = {
      {"a\r\nb\nc", "a|nb|nc"},
      {"a\rb", "a\rb"},  // a lone CR stays
      {"", ""},
      {"\n", "|n"},
      {"\r\n\r\n", "|n|n"},
      {"x|y", "x|y"},  // a bar is not altered
  };
  for (auto& c : cases) EXPECT_EQ(richentry::escape_newlines(c.in), c.out) << c.in;
}

TEST(UnescapeNewlines, Table) {
  const Case cases[] = {
      {"a|nb|Nc", "a\nb\nc"},
      {"abc|", "abc"},
      {"abc||", "abc|"},  // only one bar is dropped
      {"|", ""},
      {"a|n|", "a\n"},
      {"a||n", "a|\n"},  // found from the left, not overlapping
      {"", ""},
      {"plain", "plain"},
  };
  for (auto& c : cases) EXPECT_EQ(richentry::unescape_newlines(c.in), c.out) << c.in;
}

// What the content pane's entry reads: the marks only, a final "|" kept.
TEST(UnescapeNewlineMarks, Table) {
  const Case cases[] = {
      {"a|nb|Nc", "a\nb\nc"}, {"abc|", "abc|"}, {"abc||", "abc||"}, {"|", "|"},
      {"a|n|", "a\n|"},       {"a||n", "a|\n"}, {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(richentry::unescape_newline_marks(c.in), c.out) << c.in;
  for (std::string s : {"Tom|", "Tom||", "x|A||", "a\nb|", "|"})
    EXPECT_EQ(richentry::unescape_newline_marks(richentry::escape_newlines(s)), s);
}

TEST(EscapeNewlines, RoundTripTurnsCrLfIntoLf) {
  for (std::string s : {"one\r\ntwo\nthree", "no breaks", "\n\n", "tab\there"}) {
    std::string expect = s;
    for (size_t i; (i = expect.find("\r\n")) != std::string::npos;) expect.erase(i, 1);
    EXPECT_EQ(richentry::unescape_newlines(richentry::escape_newlines(s)), expect);
  }
}

}  // namespace
