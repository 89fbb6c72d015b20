// Texts that must not widen the window: a path or a message of any length
// shown in a column whose width the other widgets decide. The plain
// functions work on any measure of text width (tests give one per
// character); FitLabel measures with the label's own font.
#pragma once

#include <functional>
#include <string>

#include "tk/tk.h"
#include "widgetkit/widgetkit.h"

namespace widgetkit {

// Width of a text in pixels.
using TextMeasure = std::function<int(const std::string&)>;

// The marker that stands for what was left out.
inline constexpr const char* kEllipsis = "\u2026";

// `text` if it fits into `width`; else shortened in the middle with "…".
// A path ("/" or "\" in it) keeps its first component and as many of its
// last components as fit ("/home/…/batch/out"); where not even the last
// one fits, and for other text, the start and end of the text are kept,
// cut between whole UTF-8 characters. Nothing fits: "…" alone.
std::string shorten_middle(const std::string& text, int width, const TextMeasure& measure);

// The wrap length of a message label `labelWidth` pixels wide whose text
// area is inset by `inset` pixels on each side; never below `minimum`, so a
// label not laid out yet (1 pixel wide) does not break every character.
int wrap_width(int labelWidth, int inset, int minimum = 40);

// A themed label that never asks for more width than a few characters: placed
// with sticky "we", it takes the width its column has and shows its text
// shortened in the middle (Fit::Shorten, for paths) or wrapped (Fit::Wrap,
// for messages) to that width, again whenever the width changes. get()
// gives the whole text.
enum class Fit { Shorten, Wrap };

class FitLabel : public Label {
 public:
  FitLabel(tk::Master master, Fit fit, const tk::Options& options = {});
  FitLabel(Fit fit, const tk::Options& options = {});

  void set(const std::string& text);
  std::string get() const { return text_; }
  // What the label shows now.
  std::string shown() const { return tk::Label::get(); }
  // Lays the text out again for the present width.
  void refit();
  // The label's font's width of a text.
  int measure(const std::string& text) const;

 private:
  void setup();
  Fit fit_;
  std::string text_;
};

}  // namespace widgetkit
