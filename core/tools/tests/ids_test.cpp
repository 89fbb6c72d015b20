#include "tools/ids.h"

#include <gtest/gtest.h>

using namespace tools;

namespace {
struct Stamped {
  std::string ids;
};
struct Lazy {
  std::optional<std::string> ids;
};
struct Computed {
  std::string get_ids() const { return "c9"; }
};
}  // namespace

TEST(Ids, NewIdCountsUp) {
  long long before = id_counter();
  EXPECT_EQ(new_id(), std::to_string(before + 1));
  EXPECT_EQ(new_ids(), std::to_string(before + 2));
}

TEST(Ids, GetIds) {
  EXPECT_EQ(get_ids(Value()), "None");
  Stamped s{"17"};
  EXPECT_EQ(get_ids(&s), "17");
  EXPECT_EQ(get_ids(Value(5)), "h5");
  Lazy l;
  EXPECT_THROW(get_ids(&l, true, false), AttributeError);
  std::string made = get_ids(&l, true, true);
  EXPECT_EQ(l.ids, made);
  EXPECT_EQ(get_ids(&l, true, true), made);
  EXPECT_THROW(get_ids(Value(List{1})), TypeError);
}

TEST(Ids, ChangeKeyAndAppendIds) {
  ChangeKey k;
  EXPECT_EQ(k.get(), "");
  Stamped four{"4"};
  Computed* none = nullptr;
  EXPECT_EQ(k.add_ids(&four), &four);
  k.add_get_ids(none);
  EXPECT_EQ(k.get(), "a4fNone");
  k.add_hash(true);
  Computed c;
  k.add_get_ids(&c);
  EXPECT_EQ(k.get(), "a4fNoneh1fc9");

  std::vector<std::string> key{""};
  Stamped twelve{"12"};
  EXPECT_EQ(append_ids(&twelve, key), &twelve);
  append_ids(Value(), key);
  EXPECT_EQ(key[0], "12None");
  Lazy noIds;
  EXPECT_THROW(k.add_ids(&noIds), AttributeError);
}
