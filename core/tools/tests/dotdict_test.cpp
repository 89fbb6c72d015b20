#include "tools/dotdict.h"

#include <gtest/gtest.h>

using tools::DotDict;
using tools::Value;

namespace {

template <class F>
std::string error_text(F&& f) {
  try {
    f();
  } catch (const tools::Exception& e) {
    return e.class_name() + ": " + e.message();
  }
  return "no error";
}

TEST(DotDict, NewContainerIsUnlockedTop) {
  auto d = DotDict::create();
  EXPECT_EQ(d->is_locked(), 0);
  EXPECT_TRUE(d->is_master());
}

TEST(DotDict, LockTable) {
  struct Case {
    const char* what;
    bool locked;
    std::function<void(DotDict&)> op;
    std::string expected;
  };
  const std::string kName = "Exception: DotDict is locked. No new keys can be added but known keys can be changed.";
  const std::string kAdd = "Exception: DotDict is locked. Adding keys is not allowed.";
  const std::string kDel = "Exception: DotDict is locked. Deleting keys is not allowed.";
  std::vector<Case> cases = {
      {"locked: known key by name", true, [](DotDict& d) { d.set_attr("a", 2); }, "no error"},
      {"locked: known key by key", true, [](DotDict& d) { d.set_item("a", 2); }, "no error"},
      {"locked: new key by name", true, [](DotDict& d) { d.set_attr("b", 2); }, kName},
      {"locked: new key by key", true, [](DotDict& d) { d.set_item("b", 2); }, kAdd},
      {"locked: remove present", true, [](DotDict& d) { d.del_item("a"); }, kDel},
      {"locked: remove absent", true, [](DotDict& d) { d.del_item("zz"); }, kDel},
      {"unlocked: new key by name", false, [](DotDict& d) { d.set_attr("b", 2); }, "no error"},
      {"unlocked: new key by key", false, [](DotDict& d) { d.set_item("b", 2); }, "no error"},
      {"unlocked: remove absent", false, [](DotDict& d) { d.del_item("zz"); }, "KeyError: 'zz'"},
      {"read never written", false, [](DotDict& d) { (void)d.attr("nope"); }, "KeyError: 'nope'"},
  };
  for (auto& c : cases) {
    auto d = DotDict::create({{"a", 1}});
    if (c.locked) d->lock();
    auto before = d->items();
    std::string got = error_text([&] { c.op(*d); });
    EXPECT_EQ(got, c.expected) << c.what;
    if (c.expected != "no error") {
      EXPECT_EQ(d->items(), before) << c.what << ": container changed";
    }
  }
}

TEST(DotDict, GroupWrittenByNameSharesTheLock) {
  auto prj = DotDict::create();
  auto qr = DotDict::create();
  prj->set_attr("qr", qr);
  EXPECT_FALSE(qr->is_master());
  qr->lock();
  EXPECT_EQ(prj->is_locked(), 1);
  EXPECT_EQ(qr->is_locked(), 1);
  EXPECT_EQ(qr->_locked(), 0);
  qr->unlock();
  EXPECT_EQ(prj->is_locked(), 0);
}

TEST(DotDict, GroupPlacedByKeyOrWhileLockedKeepsOwnLock) {
  auto prj = DotDict::create({{"init", DotDict::create()}});
  auto byKey = DotDict::create();
  prj->set_item("k", byKey);
  byKey->lock();
  EXPECT_EQ(prj->is_locked(), 0);
  prj->attr("init").as_dotdict()->lock();
  EXPECT_EQ(prj->is_locked(), 0);
  prj->lock();
  auto late = DotDict::create();
  prj->set_attr("k", late);  // known key while locked: no master link
  EXPECT_TRUE(late->is_master());
}

TEST(DotDict, MemberNamesAndRemoval) {
  auto d = DotDict::create();
  d->set_attr("keys", 5);
  EXPECT_EQ(d->attr("keys"), Value(5));
  EXPECT_EQ(d->keys().size(), 1u);  // the listing operation is never hidden
  d->del_item("keys");
  EXPECT_THROW(d->attr("keys"), tools::KeyError);
  EXPECT_TRUE(d->has_member_name("keys"));
}

TEST(DotDict, EmptiedMasterMakesTopContainerAgain) {
  auto prj = DotDict::create();
  auto g = DotDict::create();
  prj->set_attr("g", g);
  g->lock();  // locks prj
  EXPECT_EQ(g->is_locked(), 1);
  prj->unlock();
  prj->del_item("g");
  EXPECT_TRUE(g->is_master());
  EXPECT_EQ(g->is_locked(), 0);
  g->lock();
  EXPECT_EQ(g->_locked(), 1);
  EXPECT_EQ(prj->is_locked(), 0);
}

TEST(DotDict, CircularMemberWriteIsRefused) {
  auto a = DotDict::create();
  auto b = DotDict::create();
  a->set_attr("b", b);
  EXPECT_THROW(a->set_attr("self", a), tools::Exception);
  EXPECT_THROW(b->set_attr("up", a), tools::Exception);
  EXPECT_FALSE(b->has_key("up"));
  a->lock();  // lock operations still end
  EXPECT_EQ(b->is_locked(), 1);
}

TEST(DotDict, MasterLinkDoesNotKeepTheNestAlive) {
  std::weak_ptr<DotDict> master, child;
  {
    auto prj = DotDict::create();
    auto qr = DotDict::create({{"version", 5}});
    prj->set_attr("qr", qr);
    master = prj;
    child = qr;
  }
  EXPECT_TRUE(master.expired());
  EXPECT_TRUE(child.expired());

  // A child that outlives its master is a top container with its own lock.
  auto qr = DotDict::create();
  {
    auto prj = DotDict::create();
    prj->set_attr("qr", qr);
    prj->lock();
    EXPECT_EQ(qr->is_locked(), 1);
  }
  EXPECT_TRUE(qr->is_master());
  EXPECT_EQ(qr->_masterDict(), nullptr);
  EXPECT_EQ(qr->is_locked(), 0);
}

}  // namespace
