#include "tools/text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tools/debug.h"

using namespace tools;

namespace {
struct DebugCapture {
  std::ostringstream out;
  DebugCapture(bool on = true) {
    debug_switch() = on;
    set_debug_stream(&out);
  }
  ~DebugCapture() {
    debug_switch() = false;
    set_debug_stream(nullptr);
  }
};
}  // namespace

TEST(Text, MakeUnicode) {
  DebugCapture cap;
  EXPECT_EQ(make_unicode(Bytes("\xC3\xA4")), "\xC3\xA4");
  EXPECT_EQ(cap.out.str(), "");
  EXPECT_EQ(make_unicode(Bytes("\xE4")), "\xC3\xA4");
  EXPECT_EQ(cap.out.str(), "dp make_unicode: cp1252\n");
  EXPECT_EQ(make_unicode(5), "5");
  EXPECT_EQ(make_unicode("Zürich"), "Zürich");
}

TEST(Text, MakeUtf8) {
  EXPECT_EQ(make_utf8(Bytes("abc\xC3\xA4")).data, "abc\xC3\xA4");
  EXPECT_EQ(make_utf8(Bytes("\x80")).data, "\xE2\x82\xAC");
  EXPECT_EQ(make_utf8("\xE2\x82\xAC").data, "\xE2\x82\xAC");
  EXPECT_THROW(make_utf8(5), TypeError);
}

TEST(Text, Cp1252UndefinedBytesFail) {
  DebugCapture cap;
  for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
    std::string s(1, static_cast<char>(b));
    EXPECT_THROW(make_unicode(Bytes(s)), UnicodeDecodeError) << int(b);
    EXPECT_THROW(make_utf8(Bytes(s)), UnicodeDecodeError) << int(b);
  }
  EXPECT_EQ(cap.out.str(), "");  // no debug line for a failed decoding
}

TEST(Text, Utf8Validation) {
  struct { std::string s; bool ok; } cases[] = {
      {"plain", true},         {"\xC3\xA4", true},      {"\xC0\xAF", false} /* overlong */,
      {"\xED\xA0\x80", false} /* surrogate */,          {"\xF4\x90\x80\x80", false} /* > U+10FFFF */,
      {"\xF0\x9F\x98\x80", true}, {"\xE2\x82", false} /* cut short */,
  };
  for (auto& c : cases) EXPECT_EQ(is_valid_utf8(c.s), c.ok) << c.s;
}

TEST(Text, SequenceHelpers) {
  EXPECT_TRUE(contains_any("a:b.png", std::vector<std::string>{"<", ":", "|"}));
  EXPECT_FALSE(contains_any("ab.png", std::vector<std::string>{}));
  EXPECT_EQ(split_multi("a,b;;c", {",", ";"}), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(split_multi("", {","}).empty());
  EXPECT_THROW(split_multi("a", {""}), ValueError);
  auto r = reversed_enumerate(std::vector<char>{'x', 'y', 'z'});
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], (std::pair<size_t, char>{2, 'z'}));
  EXPECT_EQ(r[2], (std::pair<size_t, char>{0, 'x'}));
  EXPECT_EQ(invert(0), 1);
  EXPECT_EQ(invert(1), 0);
  EXPECT_EQ(unique({1, 1.0, "a", "a"}).size(), 2u);
  AutoEnum e;
  EXPECT_EQ(e["first"], 0);
  EXPECT_EQ(e["second"], 1);
  EXPECT_EQ(e["first"], 0);
  EXPECT_EQ(e.counter, 2);
}

TEST(Debug, PrintsOnlyWhenOn) {
  {
    DebugCapture cap(false);
    dp(5, "x");
    dp_var("n", 3);
    EXPECT_EQ(cap.out.str(), "");
  }
  DebugCapture cap;
  dp();
  dp(5, "text");
  dp("line\n", "next");
  dp(Bytes("\xE4"), Bytes("\x81"));
  dp_var();
  EXPECT_EQ(cap.out.str(), "dp\ndp 5 text\ndp line\nnext\ndp \xC3\xA4 \x81\ndp:  <int>: 42\n");
}

TEST(Debug, DpVarCutsAt1000Characters) {
  DebugCapture cap;
  std::string exact(1000, 'x');
  dp_var("v", exact);
  EXPECT_EQ(cap.out.str(), "dp: v <str>: " + exact + "\n");
  cap.out.str("");
  dp_var("v", exact + "\xC3\xA4");
  EXPECT_EQ(cap.out.str(), "dp: v <str>: " + exact + "(...)\n");
}
