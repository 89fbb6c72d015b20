#include "tools/value.h"

#include <gtest/gtest.h>

#include "tools/dotdict.h"

using namespace tools;

TEST(Value, NumbersCompareByValue) {
  EXPECT_EQ(Value(1), Value(true));
  EXPECT_EQ(Value(1), Value(1.0));
  EXPECT_NE(Value(1), Value("1"));
  EXPECT_NE(Value(Tuple{1, 2}), Value(List{1, 2}));
  EXPECT_EQ(Value(1).hash(), Value(1.0).hash());
  EXPECT_EQ(Value(true).hash(), 1);
}

TEST(Value, DeepEqualityAcrossContainers) {
  Map m{{"a", 1}, {"b", List{Tuple{1, 2}, "x"}}};
  auto d = DotDict::create({{"a", 1}, {"b", List{Tuple{1, 2}, "x"}}});
  EXPECT_EQ(Value(m), Value(d));
  auto p1 = imaging::share(imaging::Picture(imaging::Mode::RGB, 2, 2, 7));
  auto p2 = imaging::share(imaging::Picture(imaging::Mode::RGB, 2, 2, 7));
  EXPECT_EQ(Value(p1), Value(p2));
  EXPECT_NE(Value(p1), Value(imaging::share(imaging::Picture(imaging::Mode::RGBA, 2, 2, 7))));
}

TEST(Value, TextForms) {
  struct { Value v; std::string str, repr; } cases[] = {
      {Value(), "None", "None"},
      {Value(true), "True", "True"},
      {Value(-3), "-3", "-3"},
      {Value(1.0), "1.0", "1.0"},
      {Value(0.1), "0.1", "0.1"},
      {Value(1e-5), "1e-05", "1e-05"},
      {Value(1e16), "1e+16", "1e+16"},
      {Value(123456.5), "123456.5", "123456.5"},
      {Value("it's"), "it's", "\"it's\""},
      {Value(Bytes("a\x80")), "b'a\\x80'", "b'a\\x80'"},
      {Value(Tuple{12, 12}), "(12, 12)", "(12, 12)"},
      {Value(Tuple{1}), "(1,)", "(1,)"},
      {Value(List{"a", 1}), "['a', 1]", "['a', 1]"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.v.str(), c.str);
    EXPECT_EQ(c.v.repr(), c.repr);
  }
}

TEST(Value, TypedGettersFailClearly) {
  Value v("text");
  try {
    (void)v.as_int();
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_NE(e.message().find("expected a value of kind int, got text"), std::string::npos);
  }
  EXPECT_EQ(Value(true).as_int(), 1);
  EXPECT_EQ(Value(3).as_real(), 3.0);
  EXPECT_THROW(Value(3.5).as_int(), TypeError);
}

TEST(Value, UnhashableKinds) {
  EXPECT_THROW(Value(List{}).hash(), TypeError);
  EXPECT_THROW(Value(Map{}).hash(), TypeError);
  EXPECT_NO_THROW(Value(Tuple{1, "a"}).hash());
}
