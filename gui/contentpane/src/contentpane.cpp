/*
 * Builds the content pane and moves values between its widgets, the stored settings and the code
 * document. An edit runs update_appconf(), which stores what the widgets show, rescales the
 * overlay to the new code size and ends in update_gui(), which hands the settings to the document
 * and shows the results. generate_event() does the same transfer first, checks the size and starts
 * a worker; generateQr() does the encoding and passes the pictures on. The settings are
 * process-wide, so the order within a transfer matters: the scale factor needs the old values
 * before they are overwritten.
 */
#include "contentpane/contentpane.h"

#include <charconv>
#include <cmath>

#include "appconf/appconf.h"
#include "codedoc/document.h"
#include "richentry/richentry.h"
#include "tools/errors.h"

namespace contentpane {

namespace {

using tk::Options;

// Turns a failed parse into a ValueError that quotes the text, so the conversions built on it need
// no check of their own.
int to_int(const std::string& text) {
  auto v = wk::parse_integer(text);
  if (!v) throw tools::ValueError("invalid literal for int() with base 10: '" + text + "'");
  return static_cast<int>(*v);
}

std::string without(std::string s, char c) {
  std::erase(s, c);
  return s;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at every position and
// the loop would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

// to_chars ignores the locale, so the decimal sign is a point everywhere. It writes no closing
// zero, hence the string is built from the range up to r.ptr.
std::string fixed3(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}

// Rounds down where C++ division rounds towards zero: -1 / 2 is 0, but floor_div(-1, 2) is -1. The
// quotient is lowered only if there is a remainder and the signs differ. b must not be 0.
long long floor_div(long long a, long long b) {
  long long q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int64_t qr_int(const char* key) { return appconf::qr().attr(key).as_int(); }
int64_t qri_int(const char* key) { return appconf::qri().attr(key).as_int(); }

// The state of a label's foreground: "" is the theme's default.
void foreground(const std::shared_ptr<wk::Label>& l, const std::string& color) { l->configure({{"foreground", color}}); }

// Decides by the dynamic type of the widget that got the event. An event without a widget object
// counts as no text widget; entries_too lets a PlusEntry count as well as a PlusText.
bool is_rich_text_widget(const tk::Event& e, bool entries_too) {
  auto w = e.widget_object();
  if (!w) return false;
  if (dynamic_cast<richentry::PlusText*>(w.get())) return true;
  return entries_too && dynamic_cast<richentry::PlusEntry*>(w.get());
}

}  // namespace

codedoc::CodeDocument& qrI() { return codedoc::q(); }

// --- value lists and conversions -----------------------------------------------------

ValueLists value_lists(const std::string& mode) {
  const bool easy = mode == "easy";
  ValueLists v;
  const int versions = easy ? 20 : 40;
  for (int i = 1; i <= versions; ++i) {
    std::string t = std::to_string(i);
    // i - 1 is the list position, so the marked entries are versions 5, 13, 14 and 17. Version n
    // has to stay at position n - 1, because version_text() looks it up there, and version_of()
    // removes the mark again.
    if (i - 1 == 4 || i - 1 == 12 || i - 1 == 13 || i - 1 == 16) t += "!";
    v.valuesQrVersion.push_back(t);
  }
  for (int i = 1; i <= (easy ? 64 : 99); ++i) v.valuesModuleSize.push_back(std::to_string(i));
  v.valuesEcl = {"L (7%)", "M (15%)", "Q (25%)", "H (30%)"};
  // Indexed by the stored level, whose order differs from the one shown: 0 is M, 1 is L, 2 is H
  // and 3 is Q.
  v.eclLabelByLevel = {v.valuesEcl[1], v.valuesEcl[0], v.valuesEcl[3], v.valuesEcl[2]};
  v.valuesDrawMg = {"0%", "50%", "100%"};
  // Indexed by the stored drawMg value: 0 is 0%, 1 is 100% and 2 is 50%. update_appconf() stores
  // the position found in this list, so a new order would change the meaning of saved projects.
  v.drawMgLabelByValue = {v.valuesDrawMg[0], v.valuesDrawMg[2], v.valuesDrawMg[1]};
  if (easy) {
    // Mode "easy" offers names for the special masks, the other mode the bare numbers -2 to 8.
    // mask_of() reads both forms.
    v.valuesMaskPattern = {"optB", "optA!", "auto"};
    for (int i = 0; i <= 7; ++i) v.valuesMaskPattern.push_back(std::to_string(i));
  } else {
    for (int i = -2; i <= 8; ++i) v.valuesMaskPattern.push_back(std::to_string(i));
  }
  v.valuesDpi = {"100", "150", "200", "300!", "350", "400", "600", "1200"};
  return v;
}

int version_of(const std::string& shown) { return to_int(without(shown, '!')); }

// Puts the number in place of a name and parses the result, so "auto" becomes "-1" and then -1,
// while "3" passes through unchanged. A text that is neither ends as a ValueError in to_int().
int mask_of(const std::string& shown) {
  std::string t = replace_all(shown, "auto", std::to_string(appconf::MASK_SETTING_AUTO));
  t = replace_all(t, "optA!", std::to_string(appconf::MASK_OPT_A));
  t = replace_all(t, "optB", std::to_string(appconf::MASK_OPT_B));
  return to_int(t);
}

std::string mask_text(long long mask) {
  if (mask == appconf::MASK_SETTING_AUTO) return "auto";
  if (mask == appconf::MASK_OPT_A) return "optA!";
  if (mask == appconf::MASK_OPT_B) return "optB";
  return std::to_string(mask);
}

// Returns nothing instead of throwing, because the box can be typed into and may hold an
// unfinished number. "300!" gives 300; "9", "3001" and "abc" give nothing.
std::optional<int> dpi_of(const std::string& shown) {
  auto v = wk::parse_integer(without(shown, '!'));
  if (!v || *v < 10 || *v > 3000) return std::nullopt;
  return static_cast<int>(*v);
}

// The mark has to match the entry in valuesDpi, so that the box shows the same text as its list.
std::string dpi_text(long long dpi) { return dpi == 300 ? "300!" : std::to_string(dpi); }

// Version 5 gives "5!" from the list. Version 25 with the 20 entries of mode "easy" gives plain
// "25", so a project made in the other mode still shows its real version.
std::string version_text(const std::vector<std::string>& values, long long version) {
  if (version >= 1 && version <= static_cast<long long>(values.size())) return values[static_cast<size_t>(version - 1)];
  return std::to_string(version);
}

std::string chars_left_text(const std::string& mode, int left, int used, int available, const std::string& seq) {
  // The total in mode "easy" is the capacity in whole bytes less 2: 208 bits give 208 / 8 - 2 =
  // 24, so 10 characters left read "10/24".
  if (mode == "easy") return std::to_string(left) + "/" + std::to_string(floor_div(available, 8) - 2);
  return "ca. " + std::to_string(left) + " left, (" + std::to_string(used) + "/" + std::to_string(available) +
         " bits) " + seq;
}

// Pixels divided by dots per inch are inches, and the factor converts them: 300 pixels at 300 dpi
// with 2.54 give "2.540". The division is done in double, since whole numbers would lose the
// fraction.
std::string print_size_text(int p0, int p1, long long dpi, double factor) {
  const double d = static_cast<double>(dpi);
  return fixed3(p0 / d * factor) + " (" + fixed3(p1 / d * factor) + ")";
}

// --- construction -----------------------------------------------------------------------

ContentPane::ContentPane(tk::Master master) { build(master); }

// The four operations set at the end of build() capture this. Resetting them keeps other panes
// from calling into a destroyed object.
ContentPane::~ContentPane() {
  // The published status operations point at this pane.
  wk::State& s = wk::state();
  s.set_status_working.reset();
  s.set_status_bar.reset();
  s.set_status_error.reset();
  s.set_status_ok.reset();
}

// Assigns only the ValueLists part of the pane. It has to run before the combo boxes are made, as
// they are given their values from these fields.
void ContentPane::init_value_lists() { static_cast<ValueLists&>(*this) = value_lists(appconf::mode()); }

tk::Result ContentPane::on_edit(const tk::Event&) { return update_appconf(true); }

void ContentPane::build(tk::Master master) {
  wk::State& s = wk::state();
  const appconf::GuiMainBase* guiMain = s.guiMain.get();  // AttributeError without a host
  std::shared_ptr<tk::Toplevel> root = s.root.get();
  // Decides only whether some rows are visible. Their widgets are made in both modes, because
  // update_appconf() and update_gui() read and write them without asking for the mode.
  const bool expert = appconf::mode() == "expert";
  using wk::Abstand;
  using wk::gri;

  init_value_lists();
  warnMaskPattern = false;

  framePane = tk::make<wk::Frame>(master);
  gri(framePane, {{"sticky", "nwe"}, {"padx", tk::pair(Abstand::innen, Abstand::rand)},
                  {"pady", tk::pair(Abstand::rand - 1, 0)}});
  framePane->grid_columnconfigure(10, {{"weight", 10}});

  // The one handler for edits in this pane. It passes true for preserveInfoCheck, which
  // update_appconf() hands on to the design options pane.
  auto edit = [this](const tk::Event& e) { return on_edit(e); };
  // Gives the label column of each box the same minimum width, so that the boxes line up below
  // each other.
  auto combo = [&](wk::LabelComboArgs a) {
    auto c = tk::make<wk::LabelCombo>(wk::pFrame(), std::move(a));
    c->grid_columnconfigure(0, {{"minsize", 107}});
    return c;
  };

  // Section "QR-Parameters".
  toggledFrameParameters =
      tk::make<wk::ToggledFrame>(framePane, wk::ToggledFrameArgs{.text = "QR-Parameters", .doToggle = false});
  gri(toggledFrameParameters, {{"padx", 0}, {"pady", tk::pair(0, Abstand::zwischenFrames)}, {"sticky", "nwe"}});
  // The current parent frame is now the one of the section just made. Many widgets below take
  // wk::pFrame() or name no parent, so the order in which they are created decides where they
  // land.
  auto params = wk::pFrame();
  params->grid_columnconfigure(10, {{"minsize", 190}});
  params->grid_columnconfigure(20, {{"minsize", 170}});
  {
    auto buttons = tk::make<wk::Frame>(params);
    gri(buttons, {{"padx", 1}});
    wk::Block b = buttons->block();
    buttonData = tk::make<wk::Button>(Options{{"text", "Data..."}});
    // Looked up once, while the pane is built: if no record sheet is registered by then, the
    // button stays without a command.
    if (auto r = wk::find(wk::roles::recordSheet))
      buttonData->configure({{"command", buttonData->command([r](const tk::Words&) { r->toggle(); })}});
    gri(buttonData, {{"padx", 1}});
    buttonBatch = tk::make<wk::Button>(Options{{"text", "Batch..."}});
    if (auto r = wk::find(wk::roles::recordSheetBatch))
      buttonBatch->configure({{"command", buttonBatch->command([r](const tk::Words&) { r->toggle(); })}});
    gri(buttonBatch, {{"column", "plus10"}, {"padx", tk::pair(0, 1)}});
  }
  labelCharsLeft = tk::make<wk::Label>(Options{{"text", "(x/x)"}});
  gri(labelCharsLeft, {{"column", "plus10"}, {"sticky", "e"}, {"pady", 1}});
  entryQrData_ = tk::make<wk::Entry>(wk::pFrame());
  gri(entryQrData_, {{"sticky", "we"}, {"columnspan", 20}, {"pady", 1}, {"padx", 2}});
  // On the release of a key its character is already in the entry, so the handler reads the new
  // text. The focus and menu events catch changes made without the keyboard.
  for (const char* seq : {"<FocusIn>", "<FocusOut>", "<KeyRelease>", "<<menu_modified>>"})
    entryQrData_->bind(seq, edit, true);

  labelComboQrVersion = combo({.labelText = "Code size [version]:", .values = valuesQrVersion, .comboWidth = 8,
                               .stack = "hor", .height = 15});
  gri(labelComboQrVersion);
  labelComboQrVersion->bind("<<ComboboxSelected>>", edit);
  labelInfoSizeModules = tk::make<wk::LabelInfo>(wk::pFrame(), wk::LabelInfoArgs{.labelText = "Size [modules]:", .joined = true});
  gri(labelInfoSizeModules, {{"column", "plus10"}});

  labelComboModuleSize = combo({.labelText = "Module size [px]:", .values = valuesModuleSize,
                                .combo_text_value = std::string(), .comboWidth = 8, .stack = "hor", .height = 15});
  gri(labelComboModuleSize);
  labelComboModuleSize->bind("<<ComboboxSelected>>", edit);
  labelInfoSizePixels = tk::make<wk::LabelInfo>(wk::pFrame(), wk::LabelInfoArgs{.labelText = "Size [pixels]:", .joined = true});
  gri(labelInfoSizePixels, {{"column", "plus10"}});

  // This box can be typed into, unlike the others. It therefore also reacts to Return and to
  // losing the focus, and its text may be something that dpi_of() turns down.
  labelComboDpi = combo({.labelText = "Print size at [dpi]:", .values = valuesDpi, .combo_text_value = std::string(),
                         .comboWidth = 8, .stack = "hor", .state = "normal"});
  gri(labelComboDpi);
  for (const char* seq : {"<<ComboboxSelected>>", "<Return>", "<FocusOut>"}) labelComboDpi->bind(seq, edit, true);
  labelInfoSizeCm = tk::make<wk::LabelInfo>(wk::pFrame(), wk::LabelInfoArgs{.labelText = "Size [cm]:", .joined = true});
  gri(labelInfoSizeCm, {{"column", "plus10"}});

  labelComboQrEcl = combo({.labelText = "Error correction:", .values = valuesEcl, .comboWidth = 8, .stack = "hor"});
  gri(labelComboQrEcl);
  labelComboQrEcl->bind("<<ComboboxSelected>>", edit);
  labelInfoSizeIn = tk::make<wk::LabelInfo>(wk::pFrame(), wk::LabelInfoArgs{.labelText = "   Size [in]:", .joined = true});
  gri(labelInfoSizeIn, {{"column", "plus10"}});

  labelComboMaskPattern = combo({.labelText = "Mask pattern:", .values = valuesMaskPattern, .comboWidth = 8,
                                 .stack = "hor", .height = 11});
  gri(labelComboMaskPattern, {{"pady", tk::pair(1, 3)}});
  labelComboMaskPattern->bind("<<ComboboxSelected>>", edit);
  labelInfoMaskCurrent = tk::make<wk::LabelInfo>(wk::pFrame(), wk::LabelInfoArgs{.labelText = "Current:", .joined = true});
  gri(labelInfoMaskCurrent, {{"column", "plus10"}});

  // Section "Style".
  toggledFrameStyle = tk::make<wk::ToggledFrame>(framePane, wk::ToggledFrameArgs{.text = "Style"});
  gri(toggledFrameStyle, {{"sticky", "nwe"}, {"padx", 0}, {"pady", Abstand::zwischenFrames}});
  auto spin = [&](const char* text, long long from, long long to, int width) {
    return tk::make<wk::LabelSpinbox>(wk::pFrame(), guiMain,
                                      wk::LabelSpinboxArgs{.text = text, .from_ = from, .to = to, .width = width});
  };
  labelSpinboxShrinkMod = spin("Shrink single modules [px]: ", 0, 99, 3);
  labelSpinboxShrinkMod->grid_columnconfigure(0, {{"minsize", 165}});
  gri(labelSpinboxShrinkMod);
  labelSpinboxBevelMod = spin("Round single modules [px]: ", 0, 99, 3);
  labelSpinboxBevelMod->grid_columnconfigure(0, {{"minsize", 165}});
  gri(labelSpinboxBevelMod);
  labelSpinboxBevelAll = spin("Round modules together [px]: ", -10, 10, 3);
  labelSpinboxBevelAll->grid_columnconfigure(0, {{"minsize", 165}});
  gri(labelSpinboxBevelAll, {{"pady", tk::pair(1, 3)}});
  // Shows a step from 0 to 9, not the stored filter size, which is 2 * step + 3.
  labelSpinboxRoundAllFSize = spin("   Filter: ", 0, 9, 2);
  gri(labelSpinboxRoundAllFSize, {{"column", "plus10"}});
  labelSpinboxAntiAlias = spin("Anti alias: ", 0, 99, 3);
  gri(labelSpinboxAntiAlias, {}, {.visible = expert});

  // Leaves the section, so that what follows is placed in the pane's own frame again.
  wk::set_pFrame(framePane);

  // Section "Generate & check".
  toggledFrameGenerate = tk::make<wk::ToggledFrame>(
      framePane, wk::ToggledFrameArgs{.text = "Generate & check", .doToggle = false, .stickySub = "nwe"});
  gri(toggledFrameGenerate, {{"sticky", "nwe"}, {"padx", 0}, {"pady", 1}});
  auto generate = wk::pFrame();
  // Lies in the same cell behind the generate button and has no command. While work runs it can
  // hold the grab, so that clicks meant for other widgets do nothing.
  buttonDummy = tk::make<wk::Button>(Options{{"text", " - "}, {"width", 16}});
  gri(buttonDummy, {{"row", 10}, {"sticky", "nw"}});
  buttonGenerate = tk::make<wk::Button>(Options{{"text", "  Generate QR  "}, {"width", 16}});
  buttonGenerate->configure({{"command", buttonGenerate->command([this](const tk::Words&) { generate_event(); })}});
  // At the top, as the hidden button behind it: a status text of several
  // lines makes the row taller and must not uncover it.
  gri(buttonGenerate, {{"row", 10}, {"sticky", "nw"}});
  busyAnim = tk::make<AnimatedPicture>(generate, appconf::baseDir() + "/gui/busy.gif",
                                       appconf::baseDir() + "/gui/busy_trans.gif");
  gri(busyAnim, {{"column", "plus10"}, {"sticky", "nw"}});
  labelStatus = tk::make<wk::FitLabel>(wk::Fit::Wrap, Options{{"text", ""}});
  gri(labelStatus, {{"column", "plus10"}, {"pady", 1}, {"sticky", "nwe"}});
  labelInfoCheck_ = tk::make<wk::LabelInfo>(
      generate, wk::LabelInfoArgs{.labelText = "Error correction capacity:", .infoText = "", .joined = false});
  gri(labelInfoCheck_, {{"pady", 0}, {"columnspan", 30}, {"sticky", "nw"}});
  generate->grid_columnconfigure(30, {{"weight", 10}});

  wk::set_pFrame(framePane);

  // Every release of the right button in the main window asks for a generation.
  root->bind("<ButtonRelease-3>", [this](const tk::Event& e) { return generate_event(&e); }, true);

  // Expert rows of the pane frame.
  labelSpinboxHideBytes = tk::make<wk::LabelSpinbox>(framePane, guiMain,
                                                     wk::LabelSpinboxArgs{.text = "Hide Bytes: ", .from_ = 0, .to = 9999, .width = 3});
  gri(labelSpinboxHideBytes, {}, {.visible = expert});
  labelComboDrawMg = tk::make<wk::LabelCombo>(
      framePane, wk::LabelComboArgs{.labelText = "DrawMg: ", .values = valuesDrawMg, .comboWidth = 5, .stack = "hor"});
  gri(labelComboDrawMg, {}, {.visible = expert});
  labelSpinboxCenterShrinkFactor = tk::make<wk::LabelSpinbox>(
      framePane, guiMain, wk::LabelSpinboxArgs{.text = "CenterShrinkFactor: ", .from_ = 0, .to = 20, .width = 3});
  gri(labelSpinboxCenterShrinkFactor, {}, {.visible = expert});
  labelSpinboxThresholdBias = tk::make<wk::LabelSpinbox>(
      framePane, guiMain, wk::LabelSpinboxArgs{.text = "ModuleThresholdBiasPercent: ", .from_ = -30, .to = 30, .width = 3});
  gri(labelSpinboxThresholdBias, {}, {.visible = expert});

  // The status operations for every pane.
  s.set_status_working.set([this](bool grab) { set_status_working(grab); });
  s.set_status_bar.set([this](const std::string& m, const std::string& c) { set_status_bar(m, c); });
  s.set_status_error.set([this](const std::string& m) { set_status_error(m); });
  s.set_status_ok.set([this] { set_status_ok(); });

  // Empty means that no status has been set yet; set_status_error() treats that like no error.
  error.reset();
  // Start values only. rescale_overlay() replaces each one that does not match the stored setting.
  lastOverlaySizeX = 1;
  lastOverlayOutlineAmount = 0;
  lastOverlayPosX = 0;
  lastOverlayPosY = 0;
}

// The pane is registered only after it has been built completely: if the constructor throws, for
// instance without a host, no half-built pane can be found under the role.
std::shared_ptr<ContentPane> make_content_pane(tk::Master master) {
  auto pane = std::make_shared<ContentPane>(master);
  wk::register_pane<wk::IContentPane>(wk::roles::contentPane, pane);
  return pane;
}

// --- small operations ---------------------------------------------------------------------

tk::Result ContentPane::focus_data_entry(const tk::Event*) {
  entryQrData_->focus_force();
  return tk::Result::Continue;
}

// The settings go into the widgets first. With update_appconf() first, the widgets' initial
// contents would be stored over the settings. The flag init is set last, when the first generation
// has been requested.
void ContentPane::initial_update() {
  set_status_ok();
  update_gui();
  update_appconf();
  generate_event();
  init = true;
}

// Returns the new value unchanged, so it can stand inside a set_attr() call. Its only effect is to
// grey out the preview, if there is one, when the value differs from the old one.
tools::Value ContentPane::gray_check2(const tools::Value& item, const tools::Value& value) {
  if (item != value) {
    if (auto v = wk::find(wk::roles::viewPane)) v->gray_out();
  }
  return value;
}

// Has the same form as gray_check2() but leaves the preview alone, so a setting can be switched
// between the two by changing the name.
tools::Value ContentPane::no_gray_check(const tools::Value&, const tools::Value& value) { return value; }

// The entry holds the stored text with its line breaks as "|n", nothing
// added; read back, only those marks change. (The entry's own reading drops a
// final "|", the second of a doubled escape symbol; a "|" shown to make up for
// it would escape the next letter typed after it.)
std::string ContentPane::get_data(bool selection) const {
  return richentry::unescape_newline_marks(selection ? tk::selection_get("PRIMARY") : entryQrData_->get());
}

void ContentPane::warn_mask_pattern(bool warn) { warnMaskPattern = warn; }

void ContentPane::set_entry_state(const std::string& state) { entryQrData_->configure({{"state", state}}); }

// --- status line ----------------------------------------------------------------------------

void ContentPane::set_status_bar(const std::string& message, const std::string& color) {
  labelStatus->set(message);
  foreground(labelStatus, color);
}

// Clears the error flag, so that the coming work can report its first error. The grab taken here
// ends in set_status_ok() or set_status_error(); one of them has to follow, or the window stays
// blocked.
void ContentPane::set_status_working(bool grab) {
  set_status_bar("", "black");
  busyAnim->start();
  error = false;
  // A grab needs a window on the screen; before the window is mapped there
  // is nothing the user could click anyway.
  if (grab && buttonDummy->winfo_viewable()) buttonDummy->grab_set();
}

void ContentPane::set_status_ok() {
  set_status_bar(" done");
  busyAnim->hide();
  error = false;
  buttonDummy->grab_release();
}

void ContentPane::set_status_error(const std::string& msg) {
  // The first error wins: later messages, often only its consequences, are dropped until the flag
  // is cleared by the next generation or by one of the other status calls.
  if (error.value_or(false)) return;
  error = true;
  set_status_bar(msg, "red");
  busyAnim->hide();
  if (auto v = wk::find(wk::roles::viewPane)) v->gray_out();
  buttonDummy->grab_release();
}

// --- settings transfer ------------------------------------------------------------------------

tk::Result ContentPane::update_appconf(bool preserveInfoCheck) {
  // Stores the widgets' values one by one, so an exception from a conversion leaves the earlier
  // ones stored and the later ones untouched.
  codedoc::CodeDocument& q = qrI();
  appconf::DotDict& qr = appconf::qr();
  appconf::DotDict& qri = appconf::qri();

  // 1. Content text: only a changed text is stored (and greys the preview out).
  const std::string text = get_data();
  if (tools::Value(text) != qri.attr("dataSymString")) qri.set_attr("dataSymString", gray_check2(qri.attr("dataSymString"), text));

  // 2. Version, and the factor by which the edge length in modules changes.
  const int v = version_of(labelComboQrVersion->get());
  // Has to come before the new version is stored, because the divisor is taken from the old one.
  // With an unchanged version f is exactly 1.
  double f = static_cast<double>(q.get_edge_length_modules(v).second) /
             static_cast<double>(q.get_edge_length_modules(static_cast<int>(qr_int("version"))).second);
  qr.set_attr("version", no_gray_check(qr.attr("version"), v));
  // 3. Level.
  const std::string ecl = labelComboQrEcl->get();
  // Only the first letter of the label counts: "Q (25%)" is looked up as "Q".
  qr.set_attr("ecl", no_gray_check(qr.attr("ecl"),
                                   symbolcode::ErrorCorrectLevel::level_by_letter(ecl.substr(0, ecl.empty() ? 0 : 1))));
  // 4. Module size: f becomes the ratio of the edge lengths in pixels.
  const int s = to_int(labelComboModuleSize->get());
  // The ratio of the sizes first: an unchanged size then is exactly 1, and
  // a version change and its reversal multiply back to the old overlay size.
  f = f * (s / static_cast<double>(qr_int("moduleSizePixels")));
  // Stored only now, since f needed the old size: going from 12 to 24 pixels doubles f. An old
  // size of 0 makes f infinite or not a number, which step 9 catches.
  qr.set_attr("moduleSizePixels", no_gray_check(qr.attr("moduleSizePixels"), s));
  // 5. Mask pattern.
  qr.set_attr("maskPattern", no_gray_check(qr.attr("maskPattern"), mask_of(labelComboMaskPattern->get())));
  // 6. Module style.
  auto store = [&](const char* key, long long value) { qri.set_attr(key, no_gray_check(qri.attr(key), value)); };
  store("shrinkMod", labelSpinboxShrinkMod->get());
  store("bevelMod", labelSpinboxBevelMod->get());
  store("bevelAll", labelSpinboxBevelAll->get());
  // Makes odd filter sizes from the steps of the box: 0 gives 3 and 9 gives 21. update_gui()
  // reverses this.
  store("roundAllFSize", 2 * labelSpinboxRoundAllFSize->get() + 3);
  store("antiAlias", labelSpinboxAntiAlias->get());
  store("centerShrinkFactor", labelSpinboxCenterShrinkFactor->get());
  store("moduleThresholdBiasPercent", labelSpinboxThresholdBias->get());
  store("hideBytes", labelSpinboxHideBytes->get());
  const std::string mg = labelComboDrawMg->get();
  // The position found is the number stored, so "100%" gives 1 and "50%" gives 2. Without the
  // check below, an unknown text would be stored as 3, one past the last valid number.
  auto at = std::find(drawMgLabelByValue.begin(), drawMgLabelByValue.end(), mg);
  if (at == drawMgLabelByValue.end()) throw tools::ValueError("'" + mg + "' is not in list");
  store("drawMg", at - drawMgLabelByValue.begin());
  // 7. Print resolution: anything but an integer in 10..3000 leaves it alone.
  if (auto dpi = dpi_of(labelComboDpi->get())) qr.set_attr("dpi", *dpi);

  // 8. The design options pane writes the overlay settings that follow.
  if (auto style = wk::find(wk::roles::stylePane)) style->update_appconf(preserveInfoCheck);
  // 9. A project with module size 0 gives no finite factor: nothing to scale.
  rescale_overlay(std::isfinite(f) ? f : 1.0);
  // Also hands version, level and text to the document. A caller may therefore ask the document
  // for its size straight after this method, as generate_event() does.
  update_gui();
  return tk::Result::Break;
}

// Keeps the overlay in proportion when the code grows or shrinks by f. The settings hold whole
// numbers; the last... fields hold the unrounded values behind them.
void ContentPane::rescale_overlay(double f) {
  appconf::DotDict& qri = appconf::qri();
  const double size = static_cast<double>(qri_int("overlaySizeX"));
  const double outline = static_cast<double>(qri_int("overlayOutlineAmount"));
  const double x = static_cast<double>(qri_int("overlayPosX"));
  const double y = static_cast<double>(qri_int("overlayPosY"));
  // Values changed elsewhere (the design options pane, a loaded project) are taken over.
  if (std::trunc(lastOverlaySizeX) != size) lastOverlaySizeX = size;
  // The kept value is rounded just as it was when stored. If 50.5 is kept and 50 stored, they
  // match and the fraction survives; if the setting has become 80 meanwhile, 80 is taken over. The
  // rounding here must therefore match the one used for storing below: cut off for size and
  // outline, nearest for positions.
  if (std::trunc(lastOverlayOutlineAmount) != outline) lastOverlayOutlineAmount = outline;
  if (static_cast<double>(std::lround(lastOverlayPosX)) != x) lastOverlayPosX = x;
  if (static_cast<double>(std::lround(lastOverlayPosY)) != y) lastOverlayPosY = y;
  // A factor that is 1 to four decimals, such as 1.00004, counts as no change. The kept values
  // have been brought up to date by then.
  if (std::round(f * 10000.0) / 10000.0 == 1.0) return;
  // The size scales from its kept unrounded value, so that a change and its
  // reversal bring it back; outline and position scale from the integers.
  lastOverlaySizeX = lastOverlaySizeX * f;
  // Halving 101 keeps 50.5 and stores 50; doubling again gives 101, where starting from the stored
  // 50 would give 100.
  qri.set_attr("overlaySizeX", no_gray_check(qri.attr("overlaySizeX"), static_cast<long long>(std::trunc(lastOverlaySizeX))));
  // Starts from the stored integer: 5 halved is stored as 2, and doubled again it becomes 4, not
  // 5.
  lastOverlayOutlineAmount = outline * f;
  qri.set_attr("overlayOutlineAmount",
               no_gray_check(qri.attr("overlayOutlineAmount"), static_cast<long long>(std::trunc(lastOverlayOutlineAmount))));
  // Positions can be negative and are rounded to the nearest number, halves away from zero: 5 *
  // 0.5 is stored as 3 and -5 * 0.5 as -3.
  lastOverlayPosX = x * f;
  qri.set_attr("overlayPosX", no_gray_check(qri.attr("overlayPosX"), static_cast<long long>(std::lround(lastOverlayPosX))));
  lastOverlayPosY = y * f;
  qri.set_attr("overlayPosY", no_gray_check(qri.attr("overlayPosY"), static_cast<long long>(std::lround(lastOverlayPosY))));
  // The design options pane wrote its values before the scaling. It has to show the new ones, or
  // its next transfer could write the old numbers back.
  if (auto style = wk::find(wk::roles::stylePane)) style->update_gui();
}

void ContentPane::update_gui() {
  codedoc::CodeDocument& q = qrI();
  appconf::DotDict& qri = appconf::qri();
  const std::string& stored = qri.attr("dataSymString").as_text();

  // 1. The entry follows the stored text only when they differ.
  if (get_data() != stored) entryQrData_->set(richentry::escape_newlines(stored));
  // 2. Combo boxes.
  const long long version = qr_int("version");
  const long long ecl = qr_int("ecl");
  labelComboQrVersion->set(version_text(valuesQrVersion, version));
  labelComboModuleSize->set(std::to_string(qr_int("moduleSizePixels")));
  // A level without a label leaves the box as it is instead of reading past the list.
  if (ecl >= 0 && ecl < static_cast<long long>(eclLabelByLevel.size()))
    labelComboQrEcl->set(eclLabelByLevel[static_cast<size_t>(ecl)]);
  labelComboMaskPattern->set(mask_text(qr_int("maskPattern")));
  const long long dpi = qr_int("dpi");
  labelComboDpi->set(dpi_text(dpi));
  // 3. The design takes the settings.
  q.set_params(static_cast<int>(version), static_cast<int>(ecl));
  // Has to follow set_params() and precede the count below, which depends on version, level and
  // text together.
  q.data_set(stored);
  // 4. Character count; none while a generation runs.
  try {
    if (auto l = q.lengths_get(true)) {
      // There may be no format yet; the escape sequence is then left out of the display.
      const std::string seq = q.lastFormat ? q.lastFormat->seq : std::string();
      labelCharsLeft->set(chars_left_text(appconf::mode(), l->characters, l->used, l->capacity, seq));
      if (l->used > l->capacity) {
        foreground(labelCharsLeft, "red");
      } else {
        foreground(labelCharsLeft, "black");
        foreground(labelComboQrEcl->label, "black");
        foreground(labelComboQrVersion->label, "black");
      }
    }
  } catch (const symbolcode::ExceptionWrongDataType&) {
    // The text has a character that cannot be encoded. The message replaces the count, and the
    // rest of the display is still updated.
    labelCharsLeft->set("Character not in data table (|x)");
    foreground(labelCharsLeft, "red");
  }
  // 5.-10. Sizes.
  auto [n, nb] = q.get_edge_length_modules();
  labelInfoSizeModules->set(std::to_string(n) + " (" + std::to_string(nb) + ")");
  auto [p0, p1] = q.get_size_pixels();
  labelInfoSizePixels->set(std::to_string(p0) + " (" + std::to_string(p1) + ") ");
  // Needs both the request passed to generate_event() and "optB" as the chosen mask, so choosing
  // another mask takes the red away at the next update.
  const bool warn = warnMaskPattern && qr_int("maskPattern") == appconf::MASK_OPT_B;
  foreground(labelComboMaskPattern->label, warn ? "red" : "");
  // Red marks the same condition on which generate_event() refuses to start.
  foreground(labelInfoSizePixels->label, q.is_size_ok() ? "" : "red");
  labelInfoSizeCm->set(print_size_text(p0, p1, dpi, 2.54));
  labelInfoSizeIn->set(print_size_text(p0, p1, dpi, 1.0));
  // 11. The mask of the last encoding.
  show_mask_current();
  // 12. Module style.
  labelSpinboxShrinkMod->set(qri_int("shrinkMod"));
  labelSpinboxBevelMod->set(qri_int("bevelMod"));
  labelSpinboxBevelAll->set(qri_int("bevelAll"));
  // Reverses 2 * step + 3: 21 gives 9 and 3 gives 0. Rounding down keeps a stored 2 apart from 3,
  // as it gives -1 where plain division would give 0.
  labelSpinboxRoundAllFSize->set(floor_div(qri_int("roundAllFSize") - 3, 2));
  labelSpinboxAntiAlias->set(qri_int("antiAlias"));
  const long long mg = qri_int("drawMg");
  if (mg >= 0 && mg < static_cast<long long>(drawMgLabelByValue.size()))
    labelComboDrawMg->set(drawMgLabelByValue[static_cast<size_t>(mg)]);
  labelSpinboxCenterShrinkFactor->set(qri_int("centerShrinkFactor"));
  labelSpinboxThresholdBias->set(qri_int("moduleThresholdBiasPercent"));
  labelSpinboxHideBytes->set(qri_int("hideBytes"));
}

// Shows "-" for a value the document does not have, so the line reads "-  ps: -" when both are
// missing. It is separate from update_gui() because generateQr() has to refresh this line alone.
void ContentPane::show_mask_current() {
  codedoc::CodeDocument& q = qrI();
  auto dash = [](const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("-"); };
  labelInfoMaskCurrent->set(dash(q.lastPattern) + "  ps: " + dash(q.optPatternPoints));
}

// --- generation ---------------------------------------------------------------------------

tk::Result ContentPane::generate_event(const tk::Event* event, bool warn) {
  // The generate button and initial_update() pass no event, so these filters apply to real key and
  // mouse events only.
  if (event) {
    // A mouse button over an entry or text field is theirs (context menu).
    if (event->num != 0 && is_rich_text_widget(*event, true)) return tk::Result::Break;
    // Return in a multi-line text field is a line break; Alt+Return generates.
    if (event->keysym == "Return") {
      wk::IGuiMain* host = wk::find_guiMain();
      // Without a host the Alt key counts as not pressed, so Return stays a line break in a text
      // field. In a one-line entry Return generates, since the check below leaves entries out.
      const bool alt = host && host->altKey();
      if (!alt && is_rich_text_widget(*event, false)) return tk::Result::Break;
    }
  }
  // Set before the transfer, because update_gui() at its end reads the flag to colour the mask
  // label.
  warn_mask_pattern(warn);
  // Goes through the registered content pane, if there is one, and otherwise uses this object.
  if (auto c = wk::find(wk::roles::contentPane)) c->update_appconf();
  else update_appconf();
  if (auto r = wk::find(wk::roles::recordSheet); r && r->visible()) r->update_data();
  // Judges the size from the parameters that the transfer above has just given to the document.
  // Too large a code is reported here and no worker is started.
  if (qrI().is_size_ok()) {
    wk::lookup(wk::roles::backgroundThread)->start_worker2();
    tk::update_idletasks();
  } else {
    set_status_error("Code too large (max:" + std::to_string(appconf::MAX_SIZE_PIXELS) + "px)");
  }
  return tk::Result::Break;
}

tk::Result ContentPane::generateQr() {
  codedoc::CodeDocument& q = qrI();
  // A new generation may report a new error: the flag of the last one ends here.
  error = false;
  set_status_bar("working");
  busyAnim->start();
  wk::State& s = wk::state();
  if (s.busy.has()) s.busy();
  // Lets the status text and the animation appear now; the encoding below runs in this call, and
  // the window is not redrawn meanwhile.
  tk::update_idletasks();
  // The widgets may have changed since the generation was requested, so they are read once more
  // before encoding.
  update_appconf();
  // In mode "easy" both the preview and the edit area get a picture and worker 1 is started
  // afterwards. The other mode updates the preview only and finishes here.
  if (appconf::mode() == "easy") {
    q.make_q();
    // The pictures of this generation are current: shown not greyed out,
    // so the host need not hand them over again.
    auto view = q.get_image_view();
    if (auto v = wk::find(wk::roles::viewPane)) v->set_image(view, false);
    auto edit = q.get_image_edit();
    if (auto e = wk::find(wk::roles::editArea)) e->set_image(edit, false);
    // Runs after make_q(), so that the mask line describes the new code.
    update_gui();
    if (auto w = wk::find(wk::roles::backgroundThread)) w->start_worker1();
    busyAnim->hide();
  } else {
    q.make_q();
    auto view = q.get_image_view();
    if (auto v = wk::find(wk::roles::viewPane)) v->set_image(view);
    // The transfer above showed the mask of the code before this one.
    show_mask_current();
    // The generation is over: the animation stops with it.
    busyAnim->hide();
    // Ends what s.busy() began above; either of the two may be unset, so each is checked before
    // the call.
    if (s.not_busy.has()) s.not_busy();
  }
  set_status_bar("ok.");
  return tk::Result::Break;
}

}  // namespace contentpane
