// StylePane: the design options pane. Module painting ("Module masking"),
// the overlay picture with its smoothing, transparency, outline, size and
// position and its fitting ("Maximize"), the dark and light pictures
// ("Foreground/background") and, for experts, the middle-ground row. The
// controls mirror prj.qri: update_gui copies the settings into them,
// update_appconf copies them back.
//
// The pane is no widget itself: it owns the outer frame frameMain. It reaches
// the other panes only through widgetkit's pane registry.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "codedoc/document.h"
#include "thumbstrip/thumbstrip.h"
#include "tk/tk.h"
#include "tools/value.h"
#include "widgetkit/panes.h"
#include "widgetkit/widgetkit.h"

namespace stylepane {

inline constexpr int OUTLINE_MAX = 99;

// --- the plain rules of the pane ------------------------------------------------------

// The overlay width in percent of the symbol's edge (quiet zone not
// counted): 100·|size|/width; none when the size is no number or the width
// can't be had or is 0.
std::optional<double> size_percent(const tools::Value& overlaySizeX, const std::function<int()>& width);
// "--" for none, else "%.1f%%".
std::string percent_text(std::optional<double> p);
// The size warning: a picture is set and the size (with its sign) is larger
// than its width.
bool size_warning(const tools::Value& overlaySizeX, const imaging::PicturePtr& overlay);
// What the paint box shows: "dark" for "black" or "dark", else "light".
std::string paint_choice(const tools::Value& typeFq);
// The type after toggle_colors_event: "dark" from "white" or "light", else "light".
std::string toggled_paint(const tools::Value& typeFq);
// What the transparency box shows ("none/img" for none or empty) and what
// it writes back (none when the text holds "none").
std::string transparency_choice(const tools::Value& overlayBgTrans);
tools::Value transparency_setting(const std::string& choice);

// The scan check verdict: the measurement, "  Recognized." or
// " NOT recognized!", " AP" for an alignment problem, and its colour.
struct Verdict {
  std::string text;
  std::string color;
  bool operator==(const Verdict&) const = default;
};
// `recognized`: the scan check passed (the alignment flag counts as a failure).
Verdict check_verdict(int reserve, int correctable, bool recognized, bool alignmentProblem);
// Without defect figures there is nothing to measure.
Verdict unmeasured_verdict();

// The status text of a failed maximizing, for the eight errors named;
// none for any other error.
std::optional<std::string> maximize_error_text(const std::exception& e);
// The status text of a failed generation started from this pane (check and
// Optimize): the design errors get their own text; none for others.
std::optional<std::string> design_error_text(const std::exception& e);

// What the overlay thumbnail keeps of a picture it was given: the overlay
// made from it (logolayer::overlay_from_config). A picture that is nothing
// but its background colour crops to nothing; the user is told so in an
// error dialog rather than left with the empty icon and no reason.
inline const std::string EMPTY_OVERLAY_TEXT = "The picture holds nothing but its background colour.";
imaging::PicturePtr keep_overlay(const imaging::PicturePtr& picture);

// --- the pane ----------------------------------------------------------------------------

class StylePane : public widgetkit::IStylePane, public std::enable_shared_from_this<StylePane> {
 public:
  explicit StylePane(tk::Master master);
  ~StylePane() override;

  void update_appconf(bool preserveInfoCheck = false) override;
  void update_gui(bool preserveInfoCheck = false) override;
  void set_thumbs();
  void thumb_changed();
  void overlay_aa_changed();
  void maximize_fq_changed();
  void import_middleground_image();
  void reload_middleground_image();
  void clear();
  void show_edit();
  void check() override { check(true); }
  void check(bool gen);
  void check_gui();
  void check_core(bool gen = true);
  void check_shown() override;
  widgetkit::CheckJob shown_check_job() override;
  void show_check(const widgetkit::CheckReport& report) override;
  void maximize();
  void ol_size_maximize_show(const imaging::PicturePtr& im);
  void optimize();
  void center_overlay_x();
  void center_overlay_y();
  void clear_mask();
  void force_q_from_overlay_event();
  void toggle_colors_event();

  codedoc::CodeDocument* qrI = nullptr;
  std::shared_ptr<widgetkit::Frame> frameMain;
  std::shared_ptr<widgetkit::Frame> frameButtons;
  std::shared_ptr<widgetkit::Button> buttonShowEdit, buttonCheck;  // null in "easy"
  std::shared_ptr<widgetkit::LabelInfo> labelInfoCheck;
  std::shared_ptr<widgetkit::ToggledFrame> toggledMasking, toggledOverlay, toggledForeBackground;
  std::shared_ptr<widgetkit::Label> labelPaint;
  std::shared_ptr<widgetkit::Combobox> comboPaint;
  std::shared_ptr<widgetkit::Button> buttonMaskOverlay, buttonClearMask;
  std::unique_ptr<tk::IntVar> varOverlayAA, varMaximizeFq;
  std::shared_ptr<thumbstrip::ThumbStrip> thumbOl, thumbFg, thumbBg;
  std::shared_ptr<tk::Checkbutton> overlayAA, checkMaximizeFq;
  std::shared_ptr<widgetkit::Frame> frameOverlayOptions;
  std::shared_ptr<widgetkit::LabelCombo> comboTransparency;
  std::shared_ptr<widgetkit::LabelSpinbox> spinOutline, spinSizeX, spinPosX, spinPosY;
  std::shared_ptr<widgetkit::Combobox> comboOutlineColor;
  std::shared_ptr<widgetkit::LabelInfo> infoSize;
  std::shared_ptr<widgetkit::Button> buttonMaximize, buttonCenterX, buttonCenterY;
  std::shared_ptr<widgetkit::Label> labelMiddleground;
  std::shared_ptr<widgetkit::Button> buttonImport, buttonReload, buttonOptimize, buttonClear;
  std::shared_ptr<thumbstrip::ThumbStrip> middleground_thumb;
  std::string check_text, check_color;
  // Trials shown by the last maximize (ol_size_maximize_show calls).
  int shownTrials = 0;

 private:
  // One of the three picture thumbnails; keep stores the picture in the project.
  std::shared_ptr<thumbstrip::ThumbStrip> picture_thumb(const std::shared_ptr<widgetkit::Frame>& master,
                                                        const std::string& caption,
                                                        std::function<imaging::PicturePtr(const imaging::PicturePtr&)> keep,
                                                        std::optional<std::string> background, const std::string& icon,
                                                        const std::string& key);
  // Runs a generation of this pane's own; reports a design error in the
  // status line and answers false then.
  bool generate_reporting(const char* what);
  // The verdict from the defect figures (lazy: those of the last analysis)
  // and the decoding of the view picture.
  void measure(bool lazy);
};

}  // namespace stylepane
