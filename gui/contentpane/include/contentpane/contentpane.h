// The content pane of the main window: the content entry, the basic code
// parameters (version, module size, print resolution, level, mask, module
// style), the generate button and the one status line every pane reports on.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contentpane/animated_picture.h"
#include "tk/tk.h"
#include "tools/value.h"
#include "widgetkit/panes.h"
#include "widgetkit/fittext.h"
#include "widgetkit/widgetkit.h"

namespace codedoc {
class CodeDocument;
}

namespace contentpane {

namespace wk = widgetkit;

// The design document the pane encodes and checks with (codedoc's q()).
codedoc::CodeDocument& qrI();

// The value sequences of the combo boxes for a user level.
struct ValueLists {
  std::vector<std::string> valuesQrVersion;
  std::vector<std::string> valuesModuleSize;
  std::vector<std::string> valuesDpi;
  std::vector<std::string> valuesEcl;
  std::vector<std::string> eclLabelByLevel;
  std::vector<std::string> valuesDrawMg;
  std::vector<std::string> drawMgLabelByValue;
  std::vector<std::string> valuesMaskPattern;
};
ValueLists value_lists(const std::string& mode);

// The conversions between combo texts and settings (no widget involved).
// A text that is no integer raises ValueError.
int version_of(const std::string& shown);                 // "5!" → 5
int mask_of(const std::string& shown);                    // "auto" → -1, "optA!" → 9, "optB" → 10
std::string mask_text(long long mask);                    // the inverse
std::optional<int> dpi_of(const std::string& shown);      // none outside 10..3000 or no integer
std::string dpi_text(long long dpi);                      // 300 → "300!"
// The version box's text: the list entry, or the number itself where the
// list has none (a version above 20 in mode "easy").
std::string version_text(const std::vector<std::string>& values, long long version);
// The character count display: "%d/%d" in mode "easy", else
// "ca. %d left, (%d/%d bits) " and the format's escape sequence.
std::string chars_left_text(const std::string& mode, int left, int used, int available, const std::string& seq);
// "%.3f (%.3f)" of p0 / dpi × factor and p1 / dpi × factor.
std::string print_size_text(int p0, int p1, long long dpi, double factor);

// The value sequences (valuesQrVersion ...) are the pane's own fields.
class ContentPane : public wk::IContentPane, public ValueLists {
 public:
  // Builds the pane into master. Needs widgetkit's guiMain and root.
  explicit ContentPane(tk::Master master);
  ~ContentPane() override;
  ContentPane(const ContentPane&) = delete;
  ContentPane& operator=(const ContentPane&) = delete;

  void init_value_lists();
  tk::Result focus_data_entry(const tk::Event* event = nullptr) override;
  void initial_update() override;
  tools::Value gray_check2(const tools::Value& item, const tools::Value& value) override;
  tools::Value no_gray_check(const tools::Value& item, const tools::Value& value);
  // The entry's text (or selection) with "|n" and "|N" as line breaks.
  std::string get_data(bool selection = false) const;
  void warn_mask_pattern(bool warn) override;

  // Status line.
  void set_status_bar(const std::string& message, const std::string& color = "black") override;
  void set_status_working(bool grab = true) override;
  void set_status_ok() override;
  void set_status_error(const std::string& msg = "Error") override;

  // Settings transfer and generation.
  tk::Result update_appconf(bool preserveInfoCheck = false) override;
  void update_gui() override;
  tk::Result generate_event(const tk::Event* event = nullptr, bool warnMaskPattern = false) override;
  tk::Result generateQr() override;
  // "Current:" names the mask pattern of the last encoding and its points.
  void show_mask_current();

  std::shared_ptr<wk::Entry> entryQrData() const override { return entryQrData_; }
  void set_entry_state(const std::string& state) override;
  std::shared_ptr<wk::LabelInfo> labelInfoCheck() const override { return labelInfoCheck_; }

  // Widgets.
  std::shared_ptr<wk::Frame> framePane;
  std::shared_ptr<wk::ToggledFrame> toggledFrameParameters;
  std::shared_ptr<wk::Button> buttonData, buttonBatch;
  std::shared_ptr<wk::Label> labelCharsLeft;
  std::shared_ptr<wk::LabelCombo> labelComboQrVersion;
  std::shared_ptr<wk::LabelInfo> labelInfoSizeModules;
  std::shared_ptr<wk::LabelCombo> labelComboModuleSize;
  std::shared_ptr<wk::LabelInfo> labelInfoSizePixels;
  std::shared_ptr<wk::LabelCombo> labelComboDpi;
  std::shared_ptr<wk::LabelInfo> labelInfoSizeCm;
  std::shared_ptr<wk::LabelCombo> labelComboQrEcl;
  std::shared_ptr<wk::LabelInfo> labelInfoSizeIn;
  std::shared_ptr<wk::LabelCombo> labelComboMaskPattern;
  std::shared_ptr<wk::LabelInfo> labelInfoMaskCurrent;
  std::shared_ptr<wk::ToggledFrame> toggledFrameStyle;
  std::shared_ptr<wk::LabelSpinbox> labelSpinboxShrinkMod, labelSpinboxBevelMod, labelSpinboxBevelAll,
      labelSpinboxRoundAllFSize, labelSpinboxAntiAlias;
  std::shared_ptr<wk::ToggledFrame> toggledFrameGenerate;
  std::shared_ptr<wk::Button> buttonDummy, buttonGenerate;
  std::shared_ptr<AnimatedPicture> busyAnim;
  std::shared_ptr<wk::FitLabel> labelStatus;  // wraps: a long message never widens the pane
  std::shared_ptr<wk::LabelSpinbox> labelSpinboxHideBytes;
  std::shared_ptr<wk::LabelCombo> labelComboDrawMg;
  std::shared_ptr<wk::LabelSpinbox> labelSpinboxCenterShrinkFactor, labelSpinboxThresholdBias;

  // State.
  bool warnMaskPattern = false;
  std::optional<bool> error;
  bool init = false;
  double lastOverlaySizeX = 1, lastOverlayOutlineAmount = 0, lastOverlayPosX = 0, lastOverlayPosY = 0;

 private:
  void build(tk::Master master);
  void rescale_overlay(double f);
  tk::Result on_edit(const tk::Event&);

  std::shared_ptr<wk::Entry> entryQrData_;
  std::shared_ptr<wk::LabelInfo> labelInfoCheck_;
};

// Builds the pane into master, registers it as widgetkit's contentPane and
// publishes its status operations (the host's wiring calls this).
std::shared_ptr<ContentPane> make_content_pane(tk::Master master);

}  // namespace contentpane
