// Everything the overlay picture drives: forced modules from the overlay,
// the mask-pattern optimisation against the overlay, and the overlay
// maximizing.
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>

#include "codedoc/document.h"
#include "tools/errors.h"
#include "tools/ids.h"

namespace codedoc {

namespace {

int prj_int(tools::DotDict& d, const char* key) { return static_cast<int>(d.attr(key).as_int()); }

long long floor_div(long long a, long long b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// A size of 0 shows no overlay (and a negative one hides it): the document
// neither prepares nor reads it then.
bool visible_overlay() {
  return appconf::ws().overlay && appconf::qri().attr("overlaySizeX").as_int() > 0;
}

void set_overlay_size(int size) { appconf::qri().set_attr("overlaySizeX", size); }

bool optimised_mask() {
  const int m = prj_int(appconf::qr(), "maskPattern");
  return m == appconf::MASK_OPT_A || m == appconf::MASK_OPT_B;
}

// Sets a flag for the lifetime of the guard, whatever ends it.
struct RunningFlag {
  std::optional<bool>& flag;
  explicit RunningFlag(std::optional<bool>& f) : flag(f) { flag = true; }
  ~RunningFlag() { flag = false; }
};

}  // namespace

// --- forced modules ------------------------------------------------------------

void CodeDocument::force_q_white_clear() { pinWhite_->clear(); }
void CodeDocument::force_q_black_clear() { pinBlack_->clear(); }

void CodeDocument::force_q_clear() {
  force_q_black_clear();
  force_q_white_clear();
}

void CodeDocument::force_q_white_from_overlay() {
  force_q_black_clear();
  pinWhite_->set_all(get_covered_q());
}

void CodeDocument::force_q_black_from_overlay() {
  force_q_white_clear();
  pinBlack_->set_all(get_covered_q());
}

void CodeDocument::force_q_from_overlay() {
  const tools::Value& t = appconf::qri().attr("typeFq");
  const bool dark = t.is(tools::Kind::Text) && (t.as_text() == "black" || t.as_text() == "dark");
  if (dark) force_q_black_from_overlay();
  else force_q_white_from_overlay();
}

std::optional<imaging::Matrix<int>> CodeDocument::get_covered_q() {
  if (!visible_overlay()) return std::nullopt;
  auto& ol = *appconf::ws().overlay;
  ol.prepare();
  if (!ol.npIm) return std::nullopt;
  const int n = get_edge_length_modules().first;
  const imaging::Picture& im = *ol.npIm;
  if (im.height < 4) return imaging::Matrix<int>(n, n, 1);
  if (im.bands() < 4) throw tools::ValueError("the overlay canvas has no alpha channel");
  const int s = get_module_size();
  const int b = s * prj_int(appconf::qr(), "borderOffsetModules");
  imaging::Matrix<int> cov(n, n, 0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      bool hit = false;
      for (int y = b + i * s; y < b + (i + 1) * s && y < im.height && !hit; ++y)
        for (int x = b + j * s; x < b + (j + 1) * s && x < im.width; ++x)
          if (im.px(x, y)[3] != 0) {
            hit = true;
            break;
          }
      cov(i, j) = hit ? 1 : 0;
    }
  return cov;
}

// --- mask pattern optimisation -------------------------------------------------

std::optional<std::pair<ImageQ, ImageQ>> CodeDocument::q_from_overlay_scan() {
  if (!visible_overlay()) return std::nullopt;
  auto& ol = *appconf::ws().overlay;
  ol.prepare();
  if (!ol.npIm) return std::nullopt;
  if (ol.npIm->height < 4) throw tools::MyException("q_from_overlay_scan: npIm < 4");
  // Every step of the overlay's preparation works inside its box: the canvas
  // is transparent elsewhere, so the modules there read from the ground
  // alone and only those the box touches are read pixel by pixel. Between
  // the trials of a maximizing only the box changes.
  const imaging::Picture& c = *ol.npIm;
  std::array<int, 4> box{0, 0, 0, 0};  // placed wholly outside: nothing to read
  if (ol.box) box = {ol.box->x1, ol.box->y1, ol.box->x2.value_or(c.width),
                     ol.box->y2.value_or(c.height)};
  ImageQ A = q_from_image(c, true, 0, box);
  ImageQ B = q_from_image(c, true, 255, box);
  return std::pair{std::move(A), std::move(B)};
}

SymbolString CodeDocument::filler_variant(const SymbolString& d, const std::string& filler) const {
  SymbolString text = d.copy();
  const std::string& tseq = fmt.formatTerminated.seq;
  if (!text.blocks.empty() && text.blocks.back().compare(0, 2, tseq) == 0) text.blocks.back() += filler;
  else text.blocks.push_back(tseq + filler);
  return text;
}

std::optional<PatternTrial> CodeDocument::opt_pattern(const SymbolString& d, bool maxi) {
  optPatternTrials = 0;
  // The scan prepares the overlay first: a canvas dropped at size 0 is built
  // again for the size that is back.
  if (!visible_overlay()) return std::nullopt;
  auto AB = q_from_overlay_scan();
  if (!AB) return std::nullopt;
  const auto& [A, B] = *AB;

  const int v = *qrVersion;
  int count = 170000 / ((7 * v + 17) * (7 * v + 17));
  std::string alphabet = filler_alphabet();
  if (v >= 7) alphabet = alphabet.substr(0, static_cast<size_t>(count));
  if (count >= 62) count = 62;
  if (prj_int(appconf::qr(), "maskPattern") == appconf::MASK_OPT_A) count = 1;
  const LengthTriple lt = *lengths_get();
  const long long x = floor_div(lt.capacity - lt.used, 8) - 1;
  if (x <= 1) count = 1;
  const int limit = max_pattern_points(v);

  std::vector<PatternTrial> results;
  const std::vector<int> order = patternOrder;
  for (int i = 0; i < count; ++i) {
    // Variants are made from the blocks already dummyfied: parsing the text
    // again would bring the wildcard markers back. The filler is raw bytes
    // behind the terminator, in the "T" format's own header.
    SymbolString text = d.copy();
    if (i > 0)
      text = filler_variant(d, static_cast<size_t>(i) < alphabet.size()
                                   ? alphabet.substr(static_cast<size_t>(i), static_cast<size_t>(x))
                                   : std::string());
    for (int p : order) {
      forcePattern = p;
      install(text);
      ModuleMatrixPtr q;
      try {
        q = qr->make({.forcePattern = p, .generateErrorCorrection = 1});
      } catch (const ExceptionCodeLengthOverflow&) {
        if (i == 0) throw;
        throw tools::MyException("opt_pattern length overflow (count)");
      }
      ++optPatternTrials;
      const int points = qr->optPatternPoints.value_or(0);
      ImageQ imageQ(q->rows(), q->cols());
      for (size_t k = 0; k < imageQ.data().size(); ++k)
        imageQ.data()[k] = q->data()[k] ? A.data()[k] : B.data()[k];
      DefectsQ dq = get_defects_q({.codeQ = q.get(), .imageQ = &imageQ});
      if (!dq.defQ) throw tools::MyException("opt_pattern get_defects failed");
      PatternTrial rec;
      rec.pattern = p;
      rec.Q = q;
      rec.ecReserve = *dq.correctablePerBlock - *dq.maxBlockDefects;
      rec.points = points;
      rec.aPP = dq.alignmentDamaged;
      rec.variant = i;
      auto take = [&](const PatternTrial& w) {
        Q = w.Q;
        optPatternPoints = w.points;
        optPattern = w.pattern;
        ecReserve = w.ecReserve;
        alignmentDamaged = w.aPP;
      };
      if (maxi && rec.ecReserve >= 2 && rec.points <= limit) {
        patternOrder.erase(std::find(patternOrder.begin(), patternOrder.end(), p));
        patternOrder.insert(patternOrder.begin(), p);
        take(rec);
        return rec;
      }
      results.push_back(std::move(rec));
      if (i == count - 1 && p == order.back()) {
        const PatternTrial& w = results[static_cast<size_t>(choose_pattern_trial(results, limit))];
        take(w);
        return w;
      }
    }
  }
  return std::nullopt;  // not reached: count is at least 1
}

// --- overlay maximizing ----------------------------------------------------------

namespace {

// The design a passing trial rendered. In the optimised mask settings each
// trial picks its pattern in the hurried mode, which depends on the trials
// before it, so a size's verdict holds only for the design of its own trial.
struct TrialDesign {
  ModuleMatrixPtr Q;
  std::optional<int> optPattern, optPatternPoints, lastPattern, ecReserve;
  std::optional<bool> alignmentDamaged;
};

// Whether an error is the search's own trial limit.
bool is_trial_limit(const std::exception_ptr& err) {
  try {
    std::rethrow_exception(err);
  } catch (const ExceptionMaximizeIterations&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

std::optional<int> CodeDocument::maximize_overlay(const MaximizeOptions& o) {
  if (maximizeRunning.value_or(false)) return std::nullopt;
  RunningFlag running(maximizeRunning);
  return maximize_run(o);
}

std::optional<int> CodeDocument::maximize_run(const MaximizeOptions& o) {
  if (!appconf::ws().overlay) throw ExceptionMaximizeNoOverlay();
  const int base = get_size_pixels().second / 4;
  const int origSize = static_cast<int>(std::abs(appconf::qri().attr("overlaySizeX").as_int()));
  maximizeTrials.clear();
  maximizeChecks.clear();
  make_q();
  const bool followFq = appconf::qri().attr("maximizeFq").truthy();
  if (followFq) force_q_clear();

  // The code without overlay must read with error correction to spare.
  set_overlay_size(0);
  bool plainFails = false;
  try {
    scan_test({.last = false, .quick = false, .healAP = false, .maxi = true});
  } catch (const ScanCheckFailError&) {
    plainFails = true;
  } catch (const ScanCheckRecognitionFailError&) {
    plainFails = true;
  } catch (const std::exception& e) {
    set_overlay_size(origSize);
    throw tools::MyException("Maximize: Exception in initial scan test: " + tools::exc_info(e));
  }
  if (!plainFails) {
    std::optional<DefectNumbers> dn;
    try {
      dn = get_defects_number();
    } catch (...) {
      set_overlay_size(origSize);
      throw;
    }
    if (dn && dn->alignmentDamaged.value_or(false)) {
      set_overlay_size(origSize);
      throw tools::MyException("Maximize initial: AlignmentPatternProblem");
    }
    if (!dn || dn->reserve() < 1) plainFails = true;
  }
  if (plainFails) {
    if (o.showFunc) {
      try {
        o.showFunc(get_image_view({.last = true, .quick = false}));
      } catch (const std::exception&) {
        set_overlay_size(origSize);
        throw tools::MyException("Maximize: No showFunc. / Plain Code not working.");
      }
    }
    set_overlay_size(origSize);
    throw ExceptionMaximizePlainCodeNotWorking();
  }

  // The verdict of the design just rendered: its error-correction reserve and
  // its alignment pattern.
  auto reserve_verdict = [this]() -> Verdict {
    std::optional<int> reserve;
    std::optional<bool> aPP;
    if (optimised_mask() && ecReserve) {
      // The pattern search of this rendering already counted the defects.
      reserve = ecReserve;
      aPP = alignmentDamaged;
    } else if (auto dn = get_defects_number()) {
      reserve = dn->reserve();
      aPP = dn->alignmentDamaged;
    }
    Verdict v;
    if (!reserve || *reserve < 1) v = FAIL_RESERVE;
    if (aPP.value_or(false)) v = FAIL_ALIGNMENT;
    return v;
  };
  // The failure codes of a check's errors; the errors that end the search.
  auto judged = [](const std::function<Verdict()>& check) -> Verdict {
    try {
      return check();
    } catch (const ScanCheckFailError&) {
      return FAIL_SCAN;
    } catch (const ScanCheckRecognitionFailError&) {
      return FAIL_SCAN;
    } catch (const tools::ValueError&) {
      return FAIL_INVALID_VALUE;
    } catch (const std::invalid_argument&) {
      return FAIL_INVALID_VALUE;
    } catch (const OverlayTooLargeError&) {
      return FAIL_OVERLAY_TOO_LARGE;
    } catch (const ExceptionMultipleCodesFound&) {
      throw ExceptionMaximizeMultiple();
    } catch (const std::exception& e) {
      throw tools::MyException("Maximize overlay: unknown exception while maximizing: " + tools::exc_info(e));
    }
  };

  // The check of the design rendered at the size just set.
  auto checked = [&](const ScanTestOptions& so) -> Verdict {
    return judged([&] {
      if (followFq) force_q_from_overlay();
      scan_test(so);
      return reserve_verdict();
    });
  };
  // A trial: the check, and the design it passed with kept for its size.
  std::map<int, TrialDesign> passed;
  auto trial = [&](int size, bool quick) -> Verdict {
    const Verdict v = checked({.last = false, .quick = quick, .healAP = o.healAP, .maxi = true});
    if (!v) passed[size] = {Q, optPattern, optPatternPoints, lastPattern, ecReserve, alignmentDamaged};
    return v;
  };
  SearchHooks h;
  h.side = [this] { return get_size_pixels().second; };
  h.set_size = set_overlay_size;
  h.trial = [&](int size) -> Verdict {
    // A logo wider than the whole code picture is cut at its edges: the
    // visible part would be a band, not the logo.
    if (size > get_size_pixels().second) return FAIL_OVERLAY_TOO_LARGE;
    return trial(size, true);
  };
  if (o.showFunc)
    h.show = [this, &o] {
      try {
        o.showFunc(get_image_view({.last = true, .quick = true, .maxi = true}));
      } catch (const std::exception& e) {
        std::cerr << "maximize_overlay: showFunc failed: " << tools::exc_info(e) << "\n";
      }
    };
  // An error of the caller's own callback stops the run as the caller asked:
  // no further rendering then.
  bool callbackFailed = false;
  if (o.guiUpdateFunc)
    h.guiUpdate = [&] {
      try {
        o.guiUpdateFunc();
      } catch (...) {
        callbackFailed = true;
        throw;
      }
    };

  // However the run fails, the logo goes back to its size from before the
  // search, with forced modules that belong to that size.
  auto restore_start = [&] {
    set_overlay_size(origSize);
    if (followFq) {
      try {
        force_q_from_overlay();
      } catch (const std::exception& e) {
        std::cerr << "maximize_overlay: forced modules not renewed: " << tools::exc_info(e) << "\n";
      }
    }
  };

  // A size whose trial passed gets back the very design it passed with, which
  // is then checked as it is shown and written: rendered in full (module
  // shapes, anti-aliasing) and read at its own size too.
  std::set<int> failedAsWritten;
  auto check_as_written = [&](int size) -> Verdict {
    const TrialDesign& t = passed.at(size);
    set_overlay_size(size);
    Q = t.Q;
    optPattern = t.optPattern;
    optPatternPoints = t.optPatternPoints;
    lastPattern = t.lastPattern;
    ecReserve = t.ecReserve;
    alignmentDamaged = t.alignmentDamaged;
    ids = tools::new_id();  // another matrix than the last one rendered
    Verdict v;
    try {
      v = checked({.last = false, .quick = false, .healAP = o.healAP, .maxi = false});
    } catch (...) {
      maximizeChecks.push_back({size, false, FAIL_SCAN});
      throw;
    }
    maximizeChecks.push_back({size, false, v});
    if (v) failedAsWritten.insert(size);
    return v;
  };
  // The largest passed size up to `upTo` (all without) that passes as written,
  // its design in place; none when every one fails. A check that ends in an
  // error (two codes found, say) fails its size; the first such error is kept
  // for the end of the run.
  std::exception_ptr checkError;
  auto largest_as_written = [&](std::optional<int> upTo) -> std::optional<int> {
    for (auto it = upTo ? passed.upper_bound(*upTo) : passed.end(); it != passed.begin();) {
      --it;
      if (failedAsWritten.count(it->first)) continue;
      try {
        if (!check_as_written(it->first)) return it->first;
      } catch (...) {
        failedAsWritten.insert(it->first);
        if (!checkError) checkError = std::current_exception();
      }
    }
    return std::nullopt;
  };
  // An error after sizes have passed keeps the largest of them that passes as
  // written, else the size from before; the error goes on to the caller.
  auto keep_best_and_rethrow = [&](std::exception_ptr err, bool check) {
    std::optional<int> kept;
    if (check && !callbackFailed) kept = largest_as_written(std::nullopt);
    if (!kept) restore_start();
    std::rethrow_exception(err);
  };
  // Where sizes above the largest one that passes as written fail as
  // written, the border lies somewhere between it and the smallest of them:
  // sizes there that were never tried may pass, and one pixel more can be a
  // much larger logo than the next size that passed its trial. Returns the
  // largest size found that passes both checks, its design in place.
  auto close_in = [&](int good) -> int {
    const auto above = failedAsWritten.upper_bound(good);
    if (above == failedAsWritten.end()) return good;
    BorderHooks b;
    b.trial = [&](int size) {
      h.set_size(size);
      return h.trial(size);
    };
    b.asWritten = [&](int size) -> Verdict {
      try {
        return check_as_written(size);
      } catch (...) {
        failedAsWritten.insert(size);
        if (!checkError) checkError = std::current_exception();
        return FAIL_SCAN;
      }
    };
    b.show = h.show;
    b.guiUpdate = h.guiUpdate;
    const BorderResult r = close_in_on_border(good, *above, b, maximizeTrials, failedAsWritten);
    if (r.inPlace) return r.size;
    // The size passed as written before; its design is put back the same way
    // (the error below brings the size from before back, as any error here).
    if (const std::optional<int> s = largest_as_written(r.size)) return *s;
    throw ExceptionMaximizeShrinking("No logo size leaves the code readable as it is written.");
  };
  // The end of a search: its error goes on as above; else the largest size up
  // to its result that passes as written, closed in on the border above it,
  // unless a check ended in an error. A search that used up its trials before
  // it converged has still judged its sizes: the largest that passes as
  // written is its result, not an error (only when none does is the limit the
  // end of the run).
  auto settle = [&](std::exception_ptr err, const SearchResult& found) -> std::optional<int> {
    std::optional<int> s;
    if (err && is_trial_limit(err) && !callbackFailed) s = largest_as_written(std::nullopt);
    if (!s) {
      if (err) keep_best_and_rethrow(err, true);
      s = largest_as_written(found.size);
    }
    if (s && !checkError) {
      try {
        s = close_in(*s);
      } catch (...) {
        keep_best_and_rethrow(std::current_exception(), true);
      }
    }
    if (s && checkError) std::rethrow_exception(checkError);
    return s;
  };

  std::exception_ptr searchError;
  SearchResult r;
  try {
    r = search_overlay_size(base, origSize, h, &maximizeTrials);
  } catch (...) {
    searchError = std::current_exception();
  }
  if (auto s = settle(searchError, r)) return *s;
  if (checkError) keep_best_and_rethrow(checkError, false);

  // Every size that passed its trial fails as written. The plain code reads,
  // so a small enough logo does: the search goes on below the smallest of
  // them, each trial now the check as written, within what is left of the
  // trial limit. Every size tried so far counts as failing.
  SearchResume resume;
  resume.firstTrial = rendered_trials(r.trials);
  for (const SearchTrial& t : r.trials) resume.known.emplace(t.size, t.verdict ? t.verdict : Verdict(FAIL_SCAN));
  SearchHooks below = h;
  below.trial = [&](int size) {
    const Verdict v = trial(size, false);
    if (v) failedAsWritten.insert(size);
    return v;
  };
  try {
    r = search_overlay_size(passed.begin()->first / 2, origSize, below, &maximizeTrials, resume);
  } catch (const ExceptionMaximizeShrinking&) {
    // No trial of this search passed: nothing to keep.
    restore_start();
    throw ExceptionMaximizeShrinking(
        "No logo size down to 3 pixels leaves the code readable as it is written (rendered in full and read "
        "at its own size).");
  } catch (...) {
    searchError = std::current_exception();
  }
  // The converging trial came from the cache: its design is put back.
  if (auto s = settle(searchError, r)) return *s;
  restore_start();
  if (checkError) std::rethrow_exception(checkError);
  throw ExceptionMaximizeShrinking("No logo size leaves the code readable as it is written.");
}

}  // namespace codedoc
