#include "widgetkit/fittext.h"

#include <algorithm>
#include <vector>

namespace widgetkit {

namespace {

// Byte offsets at which the UTF-8 characters of s begin, and s.size() last.
std::vector<size_t> char_starts(const std::string& s) {
  std::vector<size_t> at;
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) at.push_back(i);
  at.push_back(s.size());
  return at;
}

// The first and last characters of s around "…", as many as fit (the end
// gets the odd one: the end of a name says more).
std::string cut_characters(const std::string& s, int width, const TextMeasure& measure) {
  const std::vector<size_t> at = char_starts(s);
  const size_t n = at.size() - 1;
  auto joined = [&](size_t keep) {
    const size_t head = keep / 2, tail = keep - head;
    return s.substr(0, at[head]) + kEllipsis + s.substr(at[n - tail]);
  };
  // The widest keep that fits; widths grow with keep.
  size_t lo = 0, hi = n;
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (measure(joined(mid)) <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  return joined(lo);
}

}  // namespace

std::string shorten_middle(const std::string& text, int width, const TextMeasure& measure) {
  if (measure(text) <= width) return text;
  const size_t sep = text.find_first_of("/\\");
  if (sep != std::string::npos) {
    // The head: leading separators and the first component with its separator.
    size_t headEnd = text.find_first_not_of("/\\");
    if (headEnd != std::string::npos) headEnd = text.find_first_of("/\\", headEnd);
    if (headEnd != std::string::npos) {
      const std::string head = text.substr(0, headEnd + 1);
      // Tails from the last component backwards, each beginning at a separator.
      std::string best;
      for (size_t end = text.size(); end > headEnd + 1;) {
        const size_t s = text.find_last_of("/\\", end - 1);
        if (s == std::string::npos || s <= headEnd) break;
        const std::string candidate = head + kEllipsis + text.substr(s);
        if (measure(candidate) > width) break;
        best = candidate;
        end = s;
      }
      if (!best.empty()) return best;
    }
  }
  if (measure(kEllipsis) > width) return kEllipsis;
  return cut_characters(text, width, measure);
}

int wrap_width(int labelWidth, int inset, int minimum) { return std::max(minimum, labelWidth - 2 * inset); }

// --- FitLabel ---------------------------------------------------------------------------------------------

namespace {
// The label asks for this many characters' width, whatever its text: too
// few to widen a column, enough to stay readable where nothing stretches it.
constexpr int kRequestChars = 12;
tk::Options with_width(tk::Options o) {
  o.emplace_back("width", kRequestChars);
  return o;
}
// Pixels between the label's edge and its text (the theme's padding, and
// a little so that the last character is never clipped).
constexpr int kInset = 3;
}  // namespace

FitLabel::FitLabel(tk::Master master, Fit fit, const tk::Options& options)
    : Label(master, with_width(options)), fit_(fit) {
  setup();
}

FitLabel::FitLabel(Fit fit, const tk::Options& options) : Label(with_width(options)), fit_(fit) { setup(); }

void FitLabel::setup() {
  text_ = tk::Label::get();
  bind("<Configure>", [this](const tk::Event&) {
    refit();
    return tk::Result::Continue;
  });
  refit();
}

void FitLabel::set(const std::string& text) {
  text_ = text;
  refit();
}

int FitLabel::measure(const std::string& text) const {
  std::string font = cget("font");
  if (font.empty()) {
    std::string style = cget("style");
    if (style.empty()) style = "TLabel";
    font = tk::callv({"ttk::style", "lookup", style, "-font"}).str();
    if (font.empty()) font = tk::callv({"ttk::style", "lookup", "TLabel", "-font"}).str();
    if (font.empty()) font = "TkDefaultFont";
  }
  return static_cast<int>(tk::callv({"font", "measure", font, text}).to_int());
}

void FitLabel::refit() {
  const int w = winfo_width();
  if (fit_ == Fit::Wrap) {
    const std::string wl = std::to_string(wrap_width(w, kInset));
    if (cget("wraplength") != wl) configure({{"wraplength", wl}});
    if (tk::Label::get() != text_) tk::Label::set(text_);
    return;
  }
  const std::string shown = shorten_middle(text_, std::max(0, w - 2 * kInset),
                                           [this](const std::string& t) { return measure(t); });
  if (tk::Label::get() != shown) tk::Label::set(shown);
}

}  // namespace widgetkit
