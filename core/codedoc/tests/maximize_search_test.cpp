#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "codedoc/errors.h"
#include "codedoc/maximize.h"

namespace {

using namespace codedoc;

// A run against an oracle: sizes up to `limit` pass.
struct Oracle {
  int side = 492;
  int limit = 450;
  int size = -1;  // the size the search last set
  int shows = 0, updates = 0, renders = 0;
  std::vector<int> rendered;
  SearchHooks hooks() {
    SearchHooks h;
    h.side = [this] { return side; };
    h.set_size = [this](int s) { size = s; };
    h.trial = [this](int s) -> Verdict {
      ++renders;
      rendered.push_back(s);
      if (s <= limit) return std::nullopt;
      return FAIL_SCAN;
    };
    h.show = [this] { ++shows; };
    h.guiUpdate = [this] { ++updates; };
    return h;
  }
};

std::vector<int> sizes(const std::vector<SearchTrial>& t) {
  std::vector<int> s;
  for (auto& x : t) s.push_back(x.size);
  return s;
}

TEST(OverlaySearch, DoublesThenHalvesTowardTheBorder) {
  Oracle r;
  SearchResult res = search_overlay_size(123, 100, r.hooks());
  // 123 pass, 246 pass, 492 fail, 369 pass, 492 cached fail, 430 pass, ...
  std::vector<int> s = sizes(res.trials);
  ASSERT_GE(s.size(), 6u);
  EXPECT_EQ(std::vector<int>(s.begin(), s.begin() + 6), (std::vector<int>{123, 246, 492, 369, 492, 430}));
  EXPECT_TRUE(res.trials[4].cached);
  EXPECT_LE(res.size, 450);
  EXPECT_EQ(res.size, r.size);
  EXPECT_EQ(res.size, s.back());
  // Converged: the last trial repeats the last passing size from the cache.
  EXPECT_TRUE(res.lastCached);
  EXPECT_FALSE(res.trials.back().verdict);
  // Every size rendered once; shown once per rendered pass; the update after
  // every trial but the converging one, which leaves the loop.
  std::vector<int> uniq = r.rendered;
  std::sort(uniq.begin(), uniq.end());
  EXPECT_EQ(std::unique(uniq.begin(), uniq.end()), uniq.end());
  int passes = 0;
  for (auto& t : res.trials) passes += (!t.verdict && !t.cached);
  EXPECT_EQ(r.shows, passes);
  EXPECT_EQ(r.updates, static_cast<int>(res.trials.size()) - 1);
  // The result is near the border: within the last step.
  EXPECT_GE(res.size, 440);
}

TEST(OverlaySearch, EveryDoublingPassesUntilTooLarge) {
  Oracle r;
  r.limit = 1 << 30;
  try {
    search_overlay_size(123, 100, r.hooks());
    FAIL();
  } catch (const ExceptionMaximizeTooLarge& e) {
    EXPECT_EQ(e.arg, 3936);  // 123 x 32 > 4 x 492
    EXPECT_EQ(r.size, 100);  // back at the size from before, not the last passing 1968
  }
}

TEST(OverlaySearch, EveryTrialFailsUntilShrinking) {
  Oracle r;
  r.limit = 0;
  try {
    search_overlay_size(123, 77, r.hooks());
    FAIL();
  } catch (const ExceptionMaximizeShrinking& e) {
    EXPECT_EQ(e.message(), MAXIMIZE_SHRINKING_TEXT);  // says why, not an empty text
  }
  EXPECT_EQ(r.rendered, (std::vector<int>{123, 61, 30, 15, 7, 3}));
  EXPECT_EQ(r.size, 77);
  EXPECT_EQ(r.shows, 0);
}

TEST(OverlaySearch, TrialErrorsRestoreTheSizeFromBefore) {
  Oracle r;
  SearchHooks h = r.hooks();
  h.trial = [&](int s) -> Verdict {
    if (s > 200) throw ExceptionMaximizeMultiple();
    return std::nullopt;
  };
  EXPECT_THROW(search_overlay_size(123, 50, h), ExceptionMaximizeMultiple);
  EXPECT_EQ(r.size, 50);  // 123 had passed
}

TEST(OverlaySearch, GivesUpAfterTwentySixTrials) {
  // From 3 pixels on a huge picture every doubling passes for 30 steps.
  Oracle r;
  r.side = 1 << 28;
  r.limit = 1 << 30;
  std::vector<SearchTrial> log;
  try {
    search_overlay_size(3, 40, r.hooks(), &log);
    FAIL();
  } catch (const ExceptionMaximizeIterations& e) {
    EXPECT_EQ(e.arg, 25);
  }
  EXPECT_EQ(log.size(), 26u);
  EXPECT_EQ(r.updates, 26);
  EXPECT_EQ(r.size, 40);  // not the last passing size 3 << 25
}

TEST(OverlaySearch, AResumedSearchCountsOnAndAnswersKnownSizesFromTheCache) {
  Oracle r;
  r.limit = 80;
  std::vector<SearchTrial> log;
  try {
    search_overlay_size(50, 40, r.hooks(), &log, {.firstTrial = 20, .known = {{100, FAIL_SCAN}}});
    FAIL();
  } catch (const ExceptionMaximizeIterations& e) {
    EXPECT_EQ(e.arg, 25);
  }
  // Trials 20 to 25 render: 50 pass, 100 known to fail, 75 pass, 87 fail, ...
  EXPECT_EQ(rendered_trials(log), 6);
  EXPECT_EQ(r.renders, 6);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[1].size, 100);
  EXPECT_TRUE(log[1].cached);
  EXPECT_EQ(log[1].verdict, Verdict(FAIL_SCAN));
  EXPECT_EQ(std::count(r.rendered.begin(), r.rendered.end(), 100), 0);
  EXPECT_EQ(r.size, 40);

  // With the limit used up no trial runs.
  Oracle none;
  EXPECT_THROW(search_overlay_size(50, 40, none.hooks(), nullptr, {.firstTrial = 26, .known = {}}), ExceptionMaximizeIterations);
  EXPECT_EQ(none.renders, 0);
}

// Readability that is not monotonic in the logo size: a band of failing
// sizes below the border, and every size divisible by 7 failing (as when a
// logo's edge falls on a module's edge). The searches close in on the border
// through sizes answered from the cache again and again; those answers cost
// no trial, so every search converges on a passing size instead of running
// out of trials, and no size is rendered twice.
TEST(OverlaySearch, SizesAlreadyJudgedCostNoTrialAndNoneRendersTwice) {
  struct Pattern {
    int base, limit;
    bool band, sevens;
  };
  // Each of these ran out of its 26 trials when the answers from the cache
  // counted, 13 sizes rendered.
  const Pattern patterns[] = {{377, 1211, false, false}, {419, 1238, true, false}, {258, 644, false, true},
                              {265, 1001, false, true},  {370, 1466, false, false}, {461, 1373, true, false}};
  for (const Pattern& p : patterns) {
    SCOPED_TRACE("base " + std::to_string(p.base) + " border " + std::to_string(p.limit));
    Oracle r;
    r.side = 4 * p.base;
    SearchHooks h = r.hooks();
    auto passes = [&p](int s) {
      if (p.band && s > p.limit / 2 && s < p.limit / 2 + p.limit / 10) return false;
      if (p.sevens && s % 7 == 0) return false;
      return s <= p.limit;
    };
    h.trial = [&](int s) -> Verdict {
      ++r.renders;
      r.rendered.push_back(s);
      return passes(s) ? Verdict() : Verdict(FAIL_SCAN);
    };
    std::vector<SearchTrial> log;
    SearchResult res;
    ASSERT_NO_THROW(res = search_overlay_size(p.base, 100, h, &log));
    EXPECT_TRUE(passes(res.size));
    EXPECT_EQ(r.size, res.size);
    EXPECT_GE(res.size, p.limit - 2);
    EXPECT_GT(log.size(), static_cast<size_t>(MAXIMIZE_TRIAL_LIMIT + 1));  // more passes than trials
    EXPECT_LE(rendered_trials(log), MAXIMIZE_TRIAL_LIMIT + 1);
    std::vector<int> uniq = r.rendered;
    std::sort(uniq.begin(), uniq.end());
    EXPECT_EQ(std::unique(uniq.begin(), uniq.end()), uniq.end()) << "a size rendered twice";
    EXPECT_EQ(static_cast<int>(r.rendered.size()), rendered_trials(log));
  }
}

}  // namespace

namespace {

// Closing in above a size that passes as written, against judges whose
// verdicts are not monotonic in the size: bands that fail in the middle of
// passing sizes, every seventh size failing its trial, a check as written
// stricter than the trial.
TEST(OverlaySearch, ClosingInEndsOnePixelBelowASizeThatFailsACheck) {
  struct Pattern {
    const char* name;
    int good, bad;
    std::function<bool(int)> trialPasses, writtenPasses;
  };
  const Pattern patterns[] = {
      {"written up to 300, trials up to 400", 183, 366, [](int s) { return s <= 400; }, [](int s) { return s <= 300; }},
      {"a band failing as written, 251 to 279", 183, 366, [](int s) { return s <= 400; },
       [](int s) { return s <= 250 || (s >= 280 && s <= 300); }},
      {"every seventh size failing its trial", 40, 180, [](int s) { return s % 7 != 0 && s <= 150; },
       [](int s) { return s <= 120; }},
      {"bands failing the trial", 571, 623, [](int s) { return s < 575 || (s > 590 && s < 600) || s > 610; },
       [](int s) { return s <= 605; }},
      {"nothing between passes", 183, 276, [](int s) { return s <= 183; }, [](int s) { return s <= 183; }},
      {"already one pixel apart", 571, 572, [](int) { return true; }, [](int s) { return s <= 571; }},
  };
  for (const Pattern& p : patterns) {
    SCOPED_TRACE(p.name);
    std::vector<SearchTrial> log;
    std::vector<int> rendered, written;
    int shows = 0, updates = 0;
    int lastWritten = -1;
    bool lastWrittenPassed = false;
    BorderHooks h;
    h.trial = [&](int s) -> Verdict {
      rendered.push_back(s);
      lastWritten = -1;
      return p.trialPasses(s) ? Verdict() : Verdict(FAIL_SCAN);
    };
    h.asWritten = [&](int s) -> Verdict {
      EXPECT_TRUE(p.trialPasses(s)) << s << ": checked as written after a failing trial";
      written.push_back(s);
      lastWritten = s;
      lastWrittenPassed = p.writtenPasses(s);
      return lastWrittenPassed ? Verdict() : Verdict(FAIL_SCAN);
    };
    h.show = [&] { ++shows; };
    h.guiUpdate = [&] { ++updates; };
    const BorderResult r = close_in_on_border(p.good, p.bad, h, log, {p.bad});
    EXPECT_GE(r.size, p.good);
    EXPECT_LT(r.size, p.bad);
    EXPECT_TRUE(p.trialPasses(r.size) && p.writtenPasses(r.size));
    // The next pixel fails one of the two checks, and was judged.
    const int next = r.size + 1;
    EXPECT_FALSE(p.trialPasses(next) && p.writtenPasses(next)) << next;
    EXPECT_TRUE(next == p.bad || std::count(rendered.begin(), rendered.end(), next) == 1) << next;
    // Halving: a trial per halving step at most, each size once.
    int steps = 0;
    for (int gap = p.bad - p.good; gap > 1; gap = (gap + 1) / 2) ++steps;
    EXPECT_LE(static_cast<int>(rendered.size()), steps);
    std::vector<int> uniq = rendered;
    std::sort(uniq.begin(), uniq.end());
    EXPECT_EQ(std::unique(uniq.begin(), uniq.end()), uniq.end());
    EXPECT_EQ(rendered_trials(log), static_cast<int>(rendered.size()));
    EXPECT_EQ(updates, static_cast<int>(rendered.size()));
    EXPECT_EQ(shows, static_cast<int>(std::count_if(rendered.begin(), rendered.end(), p.trialPasses)));
    EXPECT_EQ(static_cast<int>(written.size()), shows);
    // The design in place is that of the result when its check as written
    // was the last rendering.
    EXPECT_EQ(r.inPlace, rendered.empty() || (lastWritten == r.size && lastWrittenPassed));
  }
}

// What the run knows already costs no trial: sizes whose trials rendered
// keep their verdicts, sizes known to fail as written are not judged again,
// and the trial limit ends the closing in with the largest size that passed.
TEST(OverlaySearch, ClosingInAnswersKnownSizesAndStopsAtTheTrialLimit) {
  auto trialPasses = [](int s) { return s <= 400; };
  auto writtenPasses = [](int s) { return s <= 300; };
  std::vector<int> rendered, written;
  BorderHooks h;
  h.trial = [&](int s) -> Verdict {
    rendered.push_back(s);
    return trialPasses(s) ? Verdict() : Verdict(FAIL_SCAN);
  };
  h.asWritten = [&](int s) -> Verdict {
    written.push_back(s);
    return writtenPasses(s) ? Verdict() : Verdict(FAIL_SCAN);
  };
  // 274 failed its trial before (as a quick trial may where the full one
  // would not), 320 failed as written.
  std::vector<SearchTrial> log = {{183, false, std::nullopt}, {274, false, FAIL_RESERVE}, {274, true, FAIL_RESERVE},
                                  {366, false, std::nullopt}};
  BorderResult r = close_in_on_border(183, 366, h, log, {320, 366});
  EXPECT_EQ(std::count(rendered.begin(), rendered.end(), 274), 0);
  EXPECT_EQ(std::count(rendered.begin(), rendered.end(), 320), 0);
  EXPECT_EQ(std::count(written.begin(), written.end(), 320), 0);
  EXPECT_EQ(r.size, 273);  // below the size whose trial failed

  // Two trials left of the limit: two sizes are tried, the result is the
  // larger of those that passed, the rest stays untried.
  rendered.clear();
  log.assign(MAXIMIZE_TRIAL_LIMIT - 1, SearchTrial{1, false, FAIL_SCAN});
  r = close_in_on_border(183, 366, h, log, {366});
  EXPECT_EQ(rendered, (std::vector<int>{274, 320}));
  EXPECT_EQ(r.size, 274);
  EXPECT_FALSE(r.inPlace);  // 320 was rendered last
  EXPECT_EQ(rendered_trials(log), MAXIMIZE_TRIAL_LIMIT + 1);
}

}  // namespace
