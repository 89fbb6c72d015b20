// The search of the overlay maximizing: sizes grow by doubling until a trial
// fails, then close in on the border between passing and failing sizes by
// halving steps until two passing trials give the same size. The document
// supplies the trial and the callbacks; the search owns the size arithmetic,
// the cache of verdicts and the limits.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace codedoc {

// The verdict of one size: none passes; otherwise a failure code.
enum FailureCode { FAIL_SCAN = 1, FAIL_PLAIN_RESERVE = 4, FAIL_RESERVE = 5, FAIL_ALIGNMENT = 6,
                   FAIL_INVALID_VALUE = 10, FAIL_OVERLAY_TOO_LARGE = 20 };
using Verdict = std::optional<int>;

// One trial of a run, in order; cached trials ran no rendering.
struct SearchTrial {
  int size = 0;
  bool cached = false;
  Verdict verdict;
};

struct SearchHooks {
  std::function<int()> side;              // the whole code picture's side in pixels, read at each limit test
  std::function<void(int)> set_size;      // writes prj.qri.overlaySizeX
  std::function<Verdict(int size)> trial; // renders and checks at the size just set
  std::function<void()> show;             // after a pass that was not cached
  std::function<void()> guiUpdate;        // after every trial
};

struct SearchResult {
  int size = 0;
  bool lastCached = false;
  std::vector<SearchTrial> trials;
};

// Trials that render, counted from 0: at most 26 run.
inline constexpr int MAXIMIZE_TRIAL_LIMIT = 25;
// Passes of the search loop, those answered from the cache included.
inline constexpr int kMaxSearchPasses = 8 * (MAXIMIZE_TRIAL_LIMIT + 1);

// The number of trials in `trials` that rendered (not answered from the cache).
int rendered_trials(const std::vector<SearchTrial>& trials);

// A search that goes on where another left off: its rendered trials are
// counted from firstTrial against the same limit, and the sizes in `known`
// are answered with their verdict as if from the cache.
struct SearchResume {
  int firstTrial = 0;
  std::map<int, Verdict> known;
};

// The message of ExceptionMaximizeShrinking when no size from 3 pixels up
// passed.
inline constexpr const char* MAXIMIZE_SHRINKING_TEXT = "No logo size down to 3 pixels leaves the code readable.";

// Runs the search from base with origSize as the size to fall back on. No
// size is rendered twice: a size already judged is answered from the cache
// and does not count as a trial. Any error (of a trial, a callback or a
// limit) leaves with the size set back to origSize first. `log`, when given,
// receives every trial as it runs, those from the cache included.
SearchResult search_overlay_size(int base, int origSize, const SearchHooks& hooks,
                                 std::vector<SearchTrial>* log = nullptr, const SearchResume& resume = {});

// The border above a size that passes as written (rendered in full, read at
// its own size): between `good`, which passes its trial and as written, and
// `bad`, a larger size that fails as written, the gap is halved until the two
// are one pixel apart. Each size in between is judged by its trial (a size
// whose trial already rendered keeps that verdict) and, when that passes, as
// written; a size in `failsAsWritten` fails without either. Every trial
// rendered here goes into `log` and counts against the limit, which ends the
// closing in where it stands.
struct BorderHooks {
  std::function<Verdict(int size)> trial;      // sets the size, renders its trial and judges it
  std::function<Verdict(int size)> asWritten;  // the check as written of a size whose trial passed
  std::function<void()> show;                  // after a rendered trial that passed
  std::function<void()> guiUpdate;             // after every rendered trial
};

struct BorderResult {
  int size = 0;          // the largest size found that passes both
  bool inPlace = false;  // the last rendering was that size's check as written
};

BorderResult close_in_on_border(int good, int bad, const BorderHooks& hooks, std::vector<SearchTrial>& log,
                                const std::set<int>& failsAsWritten);

}  // namespace codedoc
