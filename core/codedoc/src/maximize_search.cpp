#include "codedoc/errors.h"
#include "codedoc/maximize.h"

namespace codedoc {

int rendered_trials(const std::vector<SearchTrial>& trials) {
  int n = 0;
  for (const SearchTrial& t : trials) n += !t.cached;
  return n;
}

SearchResult search_overlay_size(int base, int origSize, const SearchHooks& h, std::vector<SearchTrial>* log,
                                 const SearchResume& resume) {
  SearchResult res;
  double factor = 1.0, step = 1.0, lowFactor = 0.0;
  bool failedOnce = false;
  std::optional<int> lastGood;
  std::map<int, Verdict> cache = resume.known;
  // Whatever ends the search with an error (a trial, a callback, a limit)
  // puts the size back to where it was before the search: a size that only
  // passed on the way (four times the picture side, say) is no result.
  auto fallBack = [&] { h.set_size(origSize); };
  try {
  // Only trials that render count against the limit: a size already judged
  // is answered from the cache at no cost. The factor arithmetic halves a
  // step or a gap on every pass, so the passes answered from the cache come
  // to an end long before this bound, which only guards the loop.
  int rendered = resume.firstTrial;
  for (int pass = 0;; ++pass) {
    if (pass > kMaxSearchPasses) throw ExceptionMaximizeIterations(MAXIMIZE_TRIAL_LIMIT);
    const int size = static_cast<int>(base * factor);
    if (size > 4 * h.side()) throw ExceptionMaximizeTooLarge(size);
    // Below 3 pixels nothing has passed yet: a passing search never goes
    // below its last passing size.
    if (size < 3) throw ExceptionMaximizeShrinking(MAXIMIZE_SHRINKING_TEXT);
    auto it = cache.find(size);
    // The limit is reached when one more size would have to be rendered.
    if (it == cache.end() && rendered > MAXIMIZE_TRIAL_LIMIT) throw ExceptionMaximizeIterations(MAXIMIZE_TRIAL_LIMIT);
    h.set_size(size);
    SearchTrial t{size, false, std::nullopt};
    if (it != cache.end()) {
      t.cached = true;
      t.verdict = it->second;
    } else {
      ++rendered;
      t.verdict = h.trial(size);
      cache.emplace(size, t.verdict);
    }
    res.trials.push_back(t);
    if (log) log->push_back(t);
    res.lastCached = t.cached;
    if (t.verdict) {
      failedOnce = true;
      step = (factor - lowFactor) * 0.5;
      factor = factor - step;
    } else {
      if (h.show && !t.cached) h.show();
      lowFactor = factor;
      if (lastGood && *lastGood == size) {
        res.size = size;
        return res;
      }
      lastGood = size;
      if (!failedOnce) {
        factor = factor * 2;
      } else {
        factor = factor + step;
        step = step * 0.5;
      }
    }
    if (h.guiUpdate) h.guiUpdate();
  }
  } catch (...) {
    fallBack();
    throw;
  }
}

BorderResult close_in_on_border(int good, int bad, const BorderHooks& h, std::vector<SearchTrial>& log,
                                const std::set<int>& failsAsWritten) {
  std::map<int, Verdict> tried;  // the trials that rendered, the first verdict of each size
  for (const SearchTrial& t : log)
    if (!t.cached) tried.emplace(t.size, t.verdict);
  BorderResult res{good, true};
  while (bad - res.size > 1) {
    const int size = res.size + (bad - res.size) / 2;
    Verdict v;
    if (failsAsWritten.count(size)) {
      v = FAIL_SCAN;
    } else {
      const auto known = tried.find(size);
      const bool fresh = known == tried.end();
      if (fresh) {
        if (rendered_trials(log) > MAXIMIZE_TRIAL_LIMIT) break;
        v = h.trial(size);
        log.push_back({size, false, v});
        res.inPlace = false;
        if (!v && h.show) h.show();
      } else {
        v = known->second;
      }
      if (!v) {
        v = h.asWritten(size);
        res.inPlace = !v;
      }
      if (fresh && h.guiUpdate) h.guiUpdate();
    }
    if (v) bad = size;
    else res.size = size;
  }
  return res;
}

}  // namespace codedoc
