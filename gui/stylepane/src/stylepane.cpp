#include "stylepane/stylepane.h"

#include <cmath>
#include <cstdio>

#include "appconf/appconf.h"
#include "backdrop/backdrop.h"
#include "logolayer/logolayer.h"
#include "tools/errors.h"

namespace stylepane {

namespace wk = widgetkit;
using tools::Value;

// --- plain rules -------------------------------------------------------------------------

std::optional<double> size_percent(const Value& overlaySizeX, const std::function<int()>& width) {
  try {
    if (!overlaySizeX.is_number()) return std::nullopt;
    const int w = width();
    if (w == 0) return std::nullopt;
    return 100.0 * std::fabs(overlaySizeX.as_real()) / w;
  } catch (...) {
    // The design may have no size yet: the line then shows "--".
    return std::nullopt;
  }
}

std::string percent_text(std::optional<double> p) {
  if (!p) return "--";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f%%", *p);
  return buf;
}

bool size_warning(const Value& overlaySizeX, const imaging::PicturePtr& overlay) {
  return overlay && overlaySizeX.is_number() && overlaySizeX.as_real() > overlay->width;
}

namespace {
bool text_is(const Value& v, std::initializer_list<const char*> texts) {
  if (!v.is(tools::Kind::Text)) return false;
  for (const char* t : texts)
    if (v.as_text() == t) return true;
  return false;
}
}  // namespace

std::string paint_choice(const Value& typeFq) { return text_is(typeFq, {"black", "dark"}) ? "dark" : "light"; }

std::string toggled_paint(const Value& typeFq) { return text_is(typeFq, {"white", "light"}) ? "dark" : "light"; }

std::string transparency_choice(const Value& v) {
  if (v.is_none() || (v.is(tools::Kind::Text) && v.as_text().empty())) return "none/img";
  return v.is(tools::Kind::Text) ? v.as_text() : v.str();
}

Value transparency_setting(const std::string& choice) {
  if (choice.find("none") != std::string::npos) return Value();
  return Value(choice);
}

Verdict check_verdict(int reserve, int correctable, bool recognized, bool alignmentProblem) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%d/%d (%.1f%%)", reserve, correctable, 100.0 * reserve / correctable);
  Verdict v{buf, ""};
  v.text += recognized && !alignmentProblem ? "  Recognized." : " NOT recognized!";
  if (alignmentProblem) v.text += " AP";
  if (reserve < 0 || v.text.find("NOT") != std::string::npos) v.color = "red";
  else if (reserve == 0) v.color = "dark orange";
  else if (reserve == 1) v.color = "dark blue";
  else v.color = "black";
  return v;
}

Verdict unmeasured_verdict() { return {" NOT recognized!", "red"}; }

std::optional<std::string> maximize_error_text(const std::exception& e) {
  if (dynamic_cast<const codedoc::ExceptionMaximizeNoOverlay*>(&e)) return "Error Maximize: no overlay image";
  if (dynamic_cast<const codedoc::ExceptionMaximizeTooLarge*>(&e)) return "Error Maximize: image size limit";
  if (dynamic_cast<const codedoc::ExceptionMaximizeMultiple*>(&e)) return "Error Maximize: multiple codes found";
  if (dynamic_cast<const codedoc::ExceptionMaximizeIterations*>(&e)) return "Error Maximize: maximum iterations";
  if (dynamic_cast<const codedoc::ExceptionCodeLengthOverflow*>(&e)) return "Error Maximize: code length overflow";
  if (dynamic_cast<const codedoc::ExceptionWrongDataType*>(&e)) return "Error Maximize: wrong datatype";
  if (dynamic_cast<const codedoc::ExceptionMaximizePlainCodeNotWorking*>(&e))
    return "Error Maximize: Plain code not working";
  if (dynamic_cast<const codedoc::ExceptionCodeTooLarge*>(&e))
    return "Maximize: Code too large (max:" + std::to_string(appconf::MAX_SIZE_PIXELS) + "px)";
  return std::nullopt;
}

// The status line's texts are shared with the content pane's own reports.
std::optional<std::string> design_error_text(const std::exception& e) { return codedoc::code_error_text(e); }

imaging::PicturePtr keep_overlay(const imaging::PicturePtr& picture) {
  imaging::PicturePtr kept = logolayer::overlay_from_config(picture);
  if (picture && !kept) wk::error(EMPTY_OVERLAY_TEXT);
  return kept;
}

// --- construction -------------------------------------------------------------------------

namespace {

std::shared_ptr<wk::IContentPane> content() { return wk::lookup(wk::roles::contentPane); }

const appconf::GuiMainBase* gui_main() { return wk::state().guiMain.has() ? wk::state().guiMain.get() : nullptr; }

void call_hook(const wk::Global<wk::Hook>& hook) {
  if (hook.has() && hook.get()) hook.get()();
}

// The integer of a setting that may hold a bool, an int or a real.
long long int_of(const Value& v) { return v.is(tools::Kind::Real) ? static_cast<long long>(v.as_real()) : v.as_int(); }

}  // namespace

std::shared_ptr<thumbstrip::ThumbStrip> StylePane::picture_thumb(const std::shared_ptr<widgetkit::Frame>& master,
                                                                 const std::string& caption,
                                                                 std::function<imaging::PicturePtr(const imaging::PicturePtr&)> keep,
                                                                 std::optional<std::string> background,
                                                                 const std::string& icon, const std::string& key) {
  return tk::make<thumbstrip::ThumbStrip>(
      master, thumbstrip::ThumbStripArgs{.labelText = caption,
                                         .set_im_func = std::move(keep),
                                         .update_gui_func = [this] { thumb_changed(); },
                                         .background = std::move(background),
                                         .icon = icon,
                                         .appconfStrFilename = key});
}

StylePane::StylePane(tk::Master master) {
  qrI = &codedoc::q();
  const std::string& mode = appconf::mode();

  frameMain = tk::make<wk::Frame>(master, tk::Options{{"borderwidth", 0}});
  wk::gri(frameMain, {{"row", 20},
                      {"column", 10},
                      {"sticky", "nwe"},
                      {"padx", tk::pair(wk::Abstand::innen, wk::Abstand::rand)},
                      {"pady", tk::pair(wk::Abstand::innen, wk::Abstand::rand)}});
  frameMain->grid_columnconfigure(10, {{"weight", 10}});
  auto large_step = [this] { return static_cast<long long>(qrI->get_module_size()); };
  auto cmd = [this](void (StylePane::*fn)()) { return frameMain->command([this, fn](const tk::Words&) { (this->*fn)(); }); };

  // Table 1: the button row, in every mode but "easy".
  if (mode != "easy") {
    wk::set_pFrame(frameMain);
    frameButtons = tk::make<wk::Frame>(frameMain);
    wk::gri(frameButtons, {{"sticky", "w"}});
    buttonShowEdit = tk::make<wk::Button>(frameButtons, tk::Options{{"text", "show edit"}, {"command", cmd(&StylePane::show_edit)}});
    wk::gri(buttonShowEdit, {{"row", 10}, {"column", 10}});
    buttonCheck = tk::make<wk::Button>(
        frameButtons, tk::Options{{"text", "check"}, {"width", 7}, {"command", frameMain->command([this](const tk::Words&) { check(true); })}});
    wk::gri(buttonCheck, {{"row", 10}, {"column", "plus10"}});
  }

  labelInfoCheck = content()->labelInfoCheck();

  // Table 2: module masking.
  wk::set_pFrame(frameMain);
  toggledMasking = tk::make<wk::ToggledFrame>(frameMain, wk::ToggledFrameArgs{.text = "Module masking"});
  wk::gri(toggledMasking, {{"sticky", "nwe"}, {"padx", 0}, {"pady", tk::pair(wk::Abstand::zwischenFrames - 1, wk::Abstand::zwischenFrames)}});
  {
    auto sub = toggledMasking->sub_frame;
    sub->grid_columnconfigure(10, {{"minsize", 107}});
    sub->grid_columnconfigure(20, {{"minsize", 83}});
    labelPaint = tk::make<wk::Label>(sub, tk::Options{{"text", "Paint modules:"}});
    wk::gri(labelPaint, {{"sticky", "w"}, {"pady", tk::pair(2, 2)}});
    comboPaint = tk::make<wk::Combobox>(
        sub, tk::Options{{"values", tk::list({"light", "dark"})}, {"width", 5}, {"state", "readonly"}});
    wk::gri(comboPaint, {{"column", "plus10"}, {"sticky", "w"}});
    buttonMaskOverlay = tk::make<wk::Button>(sub, tk::Options{{"text", "Mask overlay"}, {"command", cmd(&StylePane::force_q_from_overlay_event)}});
    wk::gri(buttonMaskOverlay, {{"column", "plus10"}, {"padx", 0}});
    buttonClearMask = tk::make<wk::Button>(sub, tk::Options{{"text", "Clear"}, {"command", cmd(&StylePane::clear_mask)}});
    wk::gri(buttonClearMask, {{"column", "plus10"}, {"padx", 0}});
  }

  // Tables 3 and 4: the overlay.
  wk::set_pFrame(frameMain);
  toggledOverlay = tk::make<wk::ToggledFrame>(frameMain, wk::ToggledFrameArgs{.text = "Overlay"});
  wk::gri(toggledOverlay, {{"sticky", "nwe"}, {"padx", 0}, {"pady", wk::Abstand::zwischenFrames}});
  {
    auto sub = toggledOverlay->sub_frame;
    thumbOl = picture_thumb(sub, "Image", keep_overlay, std::nullopt, "/gui/emptyim_gly.png",
                            appconf::KEY_OVERLAY_FILENAME);
    wk::gri(thumbOl, {{"row", 10}, {"column", 10}, {"padx", 0}, {"pady", 0}});
    varOverlayAA = std::make_unique<tk::IntVar>(0);
    overlayAA = tk::make<tk::Checkbutton>(
        thumbOl, tk::Options{{"text", "Smooth scaling"}, {"variable", varOverlayAA->name()}, {"takefocus", 0}});
    wk::gri(overlayAA, {{"row", 20}, {"column", 30}, {"columnspan", 20}});
    // It sits in the thumbnail's size line, right of the size text.
    thumbOl->keep_size_line_clear();
    varOverlayAA->trace_write([this] { overlay_aa_changed(); });

    frameOverlayOptions = tk::make<wk::Frame>(sub);
    wk::gri(frameOverlayOptions, {{"row", 20}, {"column", 10}, {"pady", tk::pair(0, 2)}});
    auto f = frameOverlayOptions;
    comboTransparency = tk::make<wk::LabelCombo>(
        f, wk::LabelComboArgs{.labelText = "Transparency:",
                              .values = {"none/img", "border", "color"},
                              .comboWidth = 9,
                              .stack = "hor",
                              .state = "readonly"});
    wk::gri(comboTransparency, {{"row", 10}, {"column", 10}, {"columnspan", 20}, {"padx", tk::pair(0, 9)}});
    spinOutline = tk::make<wk::LabelSpinbox>(
        f, gui_main(), wk::LabelSpinboxArgs{.text = "Outline: ", .from_ = 0, .to = OUTLINE_MAX, .width = 4, .large_step_func = large_step});
    wk::gri(spinOutline, {{"row", 10}, {"column", 30}, {"padx", tk::pair(2, 2)}});
    comboOutlineColor = tk::make<wk::Combobox>(
        f, tk::Options{{"values", tk::list({"auto", "white", "black"})}, {"width", 5}, {"state", "readonly"}});
    wk::gri(comboOutlineColor, {{"row", 10}, {"column", 40}});

    spinSizeX = tk::make<wk::LabelSpinbox>(
        f, gui_main(), wk::LabelSpinboxArgs{.text = "Size X: ", .from_ = 0, .to = 5000, .width = 5, .large_step_func = large_step});
    wk::gri(spinSizeX, {{"row", 20}, {"column", 10}, {"padx", tk::pair(1, 0)}});
    infoSize = tk::make<wk::LabelInfo>(f, wk::LabelInfoArgs{.labelText = "~", .infoText = "--"});
    wk::gri(infoSize, {{"row", 20}, {"column", 20}});
    varMaximizeFq = std::make_unique<tk::IntVar>(0);
    checkMaximizeFq = tk::make<tk::Checkbutton>(
        f, tk::Options{{"text", "Mask overlay:"}, {"variable", varMaximizeFq->name()}, {"takefocus", 0}});
    wk::gri(checkMaximizeFq, {{"row", 20}, {"column", 30}});
    varMaximizeFq->trace_write([this] { maximize_fq_changed(); });
    buttonMaximize = tk::make<wk::Button>(f, tk::Options{{"text", "Maximize"}, {"command", cmd(&StylePane::maximize)}});
    wk::gri(buttonMaximize, {{"row", 20}, {"column", 40}});

    spinPosX = tk::make<wk::LabelSpinbox>(
        f, gui_main(), wk::LabelSpinboxArgs{.text = "X-pos: ", .from_ = -99999, .to = 99999, .width = 5, .large_step_func = large_step});
    wk::gri(spinPosX, {{"row", 30}, {"column", 10}, {"padx", tk::pair(0, 0)}});
    buttonCenterX = tk::make<wk::Button>(f, tk::Options{{"text", "Center"}, {"command", cmd(&StylePane::center_overlay_x)}});
    wk::gri(buttonCenterX, {{"row", 30}, {"column", 20}});
    spinPosY = tk::make<wk::LabelSpinbox>(
        f, gui_main(), wk::LabelSpinboxArgs{.text = "Y-pos: ", .from_ = -99999, .to = 99999, .width = 5, .large_step_func = large_step});
    wk::gri(spinPosY, {{"row", 30}, {"column", 30}});
    buttonCenterY = tk::make<wk::Button>(f, tk::Options{{"text", "Center"}, {"command", cmd(&StylePane::center_overlay_y)}});
    wk::gri(buttonCenterY, {{"row", 30}, {"column", 40}});
  }

  // Table 5: the expert row, built in every mode, placed only for experts.
  wk::set_pFrame(frameMain);
  const bool expert = mode == "expert";
  frameButtons = tk::make<wk::Frame>(frameMain);
  if (expert) wk::gri(frameButtons, {{"sticky", "w"}});
  labelMiddleground = tk::make<wk::Label>(frameButtons, tk::Options{{"text", "MG"}});
  buttonImport = tk::make<wk::Button>(frameButtons, tk::Options{{"text", "Import"}, {"command", cmd(&StylePane::import_middleground_image)}});
  buttonReload = tk::make<wk::Button>(frameButtons, tk::Options{{"text", "Reload"}, {"command", cmd(&StylePane::reload_middleground_image)}});
  buttonOptimize = tk::make<wk::Button>(frameButtons, tk::Options{{"text", "Optimize"}, {"command", cmd(&StylePane::optimize)}});
  buttonClear = tk::make<wk::Button>(frameButtons, tk::Options{{"text", "Clear"}, {"command", cmd(&StylePane::clear)}});
  if (expert) {
    int column = 10;
    for (const auto& w : {std::static_pointer_cast<tk::Widget>(labelMiddleground), std::static_pointer_cast<tk::Widget>(buttonImport),
                          std::static_pointer_cast<tk::Widget>(buttonReload), std::static_pointer_cast<tk::Widget>(buttonOptimize),
                          std::static_pointer_cast<tk::Widget>(buttonClear)}) {
      wk::gri(w, {{"row", 10}, {"column", column}});
      column += 10;
    }
  }

  // Table 6: the dark and light pictures.
  wk::set_pFrame(frameMain);
  toggledForeBackground = tk::make<wk::ToggledFrame>(frameMain, wk::ToggledFrameArgs{.text = "Foreground/background"});
  wk::gri(toggledForeBackground, {{"sticky", "nwe"}, {"padx", 0}, {"pady", wk::Abstand::zwischenFrames}});
  {
    auto sub = toggledForeBackground->sub_frame;
    thumbFg = picture_thumb(sub, "Dark image", backdrop::set_foreground, "dark", "\\gui\\emptyim_black.png",
                            appconf::KEY_FOREGROUND_FILENAME);
    wk::gri(thumbFg, {{"row", 10}, {"column", 10}, {"pady", tk::pair(0, 0)}});
    thumbBg = picture_thumb(sub, "Light image", backdrop::set_background, "light", "\\gui\\emptyim_white.png",
                            appconf::KEY_BACKGROUND_FILENAME);
    wk::gri(thumbBg, {{"row", 20}, {"column", 10}, {"pady", tk::pair(0, 0)}});
  }
  wk::set_pFrame(frameMain);

  update_gui(false);
  set_thumbs();
  check_text.clear();
  check_color.clear();
}

StylePane::~StylePane() {
  // The widgets' commands call back into this object: they go with it.
  try {
    if (frameMain && frameMain->alive()) frameMain->destroy();
  } catch (...) {
  }
}

// --- settings transfer ------------------------------------------------------------------------

void StylePane::update_appconf(bool preserveInfoCheck) {
  auto& qri = appconf::qri();
  qri.set_attr("overlaySizeX", spinSizeX->get());
  qri.set_attr("typeFq", comboPaint->get());
  qri.set_attr("overlayAA", varOverlayAA->get());
  qri.set_attr("maximizeFq", varMaximizeFq->get());
  qri.set_attr("overlayBgTrans", transparency_setting(comboTransparency->get()));
  qri.set_attr("overlayOutlineAmount", spinOutline->get());
  qri.set_attr("overlayOutlineColor", comboOutlineColor->get());
  qri.set_attr("overlayPosX", spinPosX->get());
  qri.set_attr("overlayPosY", spinPosY->get());
  update_gui(preserveInfoCheck);
}

void StylePane::update_gui(bool preserveInfoCheck) {
  auto& qri = appconf::qri();
  const Value size = qri.attr("overlaySizeX");
  infoSize->set(percent_text(size_percent(size, [this] { return qrI->get_size_pixels().first; })));
  spinSizeX->set(int_of(size));
  const Value& ol = qri.attr("pilImRgbaOl");
  thumbOl->size_warn(size_warning(size, ol.is(tools::Kind::Picture) ? ol.as_picture() : nullptr));
  comboPaint->set(paint_choice(qri.attr("typeFq")));
  varOverlayAA->set(qri.attr("overlayAA").as_bool() ? 1 : 0);
  varMaximizeFq->set(int_of(qri.attr("maximizeFq")));
  comboTransparency->set(transparency_choice(qri.attr("overlayBgTrans")));
  spinOutline->set(int_of(qri.attr("overlayOutlineAmount")));
  const Value& oc = qri.attr("overlayOutlineColor");
  comboOutlineColor->set(oc.is(tools::Kind::Text) ? oc.as_text() : oc.str());
  spinPosX->set(int_of(qri.attr("overlayPosX")));
  spinPosY->set(int_of(qri.attr("overlayPosY")));
  if (!preserveInfoCheck) labelInfoCheck->set("");
}

void StylePane::overlay_aa_changed() { appconf::qri().set_attr("overlayAA", varOverlayAA->get()); }

void StylePane::maximize_fq_changed() { appconf::qri().set_attr("maximizeFq", varMaximizeFq->get()); }

void StylePane::set_thumbs() {
  auto& qri = appconf::qri();
  auto pic = [&](const char* key) {
    const Value& v = qri.attr(key);
    return v.is(tools::Kind::Picture) ? v.as_picture() : nullptr;
  };
  thumbOl->set_im(pic("pilImRgbaOl"));
  thumbFg->set_im(pic("pilImFg"));
  thumbBg->set_im(pic("pilImBg"));
}

void StylePane::thumb_changed() {
  update_appconf();
  content()->generate_event();
}

// --- design actions ---------------------------------------------------------------------------

void StylePane::center_overlay_x() {
  update_appconf();
  appconf::qri().set_attr("overlayPosX", 0);
  update_gui();
  content()->generate_event();
}

void StylePane::center_overlay_y() {
  update_appconf();
  appconf::qri().set_attr("overlayPosY", 0);
  update_gui();
  content()->generate_event();
}

void StylePane::clear_mask() {
  qrI->force_q_clear();
  content()->generate_event();
}

void StylePane::force_q_from_overlay_event() {
  update_appconf();
  qrI->force_q_clear();
  try {
    qrI->force_q_from_overlay();
  } catch (const logolayer::OverlayTooLargeError&) {
    content()->set_status_error("Overlay image too large (fq).");
    return;
  }
  content()->generate_event();
}

void StylePane::toggle_colors_event() {
  auto& qri = appconf::qri();
  qri.set_attr("typeFq", toggled_paint(qri.attr("typeFq")));
}

void StylePane::show_edit() {
  call_hook(wk::state().busy);
  auto picture = qrI->get_image_edit();
  wk::lookup(wk::roles::editArea)->set_image(picture);
  call_hook(wk::state().not_busy);
}

// --- scan check ---------------------------------------------------------------------------------

bool StylePane::generate_reporting(const char*) {
  try {
    content()->generateQr();
    return true;
  } catch (const std::exception& e) {
    auto text = design_error_text(e);
    if (!text) throw;
    content()->set_status_error(*text);
    return false;
  }
}

void StylePane::check(bool gen) {
  check_core(gen);
  check_gui();
}

void StylePane::check_core(bool gen) {
  if (gen && !generate_reporting("check")) {
    const Verdict v = unmeasured_verdict();
    check_text = v.text;
    check_color = v.color;
    return;
  }
  measure(!gen);
}

void StylePane::check_shown() { show_check(shown_check_job()(std::stop_token())); }

wk::CheckJob StylePane::shown_check_job() {
  // The figures come from the document's own analysis (cheap here: the
  // reading of the picture is cached), the decoding gets copies.
  const auto numbers = qrI->get_defects_number(false);
  imaging::PicturePtr shown = qrI->renderer->imBPix;
  if (!numbers) {
    const Verdict v = unmeasured_verdict();
    return [v, shown](std::stop_token) { return wk::CheckReport{v.text, v.color, shown}; };
  }
  std::optional<codedoc::ScanTestJob> scan;
  try {
    scan = qrI->scan_test_job();
  } catch (...) {
    // No picture to decode reads as "not recognized", as in measure.
  }
  return [scan = std::move(scan), n = *numbers, shown](std::stop_token stop) {
    bool recognized = false;
    if (scan) {
      try {
        readback::CodeScanner scanner;  // zbar's scanner is no thread's to share
        scan->run(scanner, stop);
        recognized = true;
      } catch (...) {
      }
    }
    const Verdict v = check_verdict(n.reserve(), n.correctablePerBlock, recognized, n.alignmentDamaged.value_or(false));
    return wk::CheckReport{v.text, v.color, shown};
  };
}

void StylePane::show_check(const wk::CheckReport& report) {
  // A report of a picture the views no longer show is of no use.
  if (report.picture != qrI->renderer->imBPix) return;
  check_text = report.text;
  check_color = report.color;
  check_gui();
}

void StylePane::measure(bool lazy) {
  const auto numbers = qrI->get_defects_number(lazy);
  if (!numbers) {
    const Verdict v = unmeasured_verdict();
    check_text = v.text;
    check_color = v.color;
    return;
  }
  const bool ap = numbers->alignmentDamaged.value_or(false);
  bool recognized = false;
  try {
    qrI->scan_test();
    recognized = true;
  } catch (...) {
    // Any failure of the decoding reads as "not recognized".
  }
  const Verdict v = check_verdict(numbers->reserve(), numbers->correctablePerBlock, recognized, ap);
  check_text = v.text;
  check_color = v.color;
}

void StylePane::check_gui() {
  labelInfoCheck->set(check_text);
  if (labelInfoCheck->info) labelInfoCheck->info->configure({{"foreground", check_color}});
  else labelInfoCheck->label->configure({{"foreground", check_color}});
}

// --- maximizing ---------------------------------------------------------------------------------

void StylePane::ol_size_maximize_show(const imaging::PicturePtr& im) {
  ++shownTrials;
  wk::lookup(wk::roles::viewPane)->set_image(im, std::nullopt, true);
}

void StylePane::maximize() {
  call_hook(wk::state().busy);
  wk::set_status_working();
  auto cp = content();
  auto failed = [&](const std::string& text) {
    wk::set_status_error(text);
    update_gui();
    wk::lookup(wk::roles::viewPane)->set_image(std::nullopt, std::nullopt, false);
  };
  std::optional<int> maxsize;
  // Keys typed between the trials would land in the entries and overwrite
  // the size the search writes: the host holds them until the search ends.
  wk::IGuiMain* host = wk::find_guiMain();
  struct Hold {
    wk::IGuiMain* host;
    ~Hold() {
      if (host) host->unblock();
    }
  } hold{nullptr};
  try {
    cp->update_appconf();
    if (!appconf::qri().attr("maximizeFq").as_bool()) qrI->force_q_clear();
    const bool healAP = host && host->shiftKey();
    if (host) {
      host->block();
      hold.host = host;
    }
    shownTrials = 0;
    maxsize = qrI->maximize_overlay({.showFunc = [this](const imaging::PicturePtr& p) { ol_size_maximize_show(p); },
                                     .guiUpdateFunc = [] { tk::update(); },
                                     .healAP = healAP});
    if (!maxsize) {
      hold.host = nullptr;  // the search that runs ends the hold itself
      return;
    }
    update_gui();
    cp->generate_event();
    wk::set_status_ok();
  } catch (const std::exception& e) {
    // The eight named errors have their own texts; any other error is
    // reported too, so that the grab, the animation and the hold all end.
    const auto text = maximize_error_text(e);
    failed(text ? *text : wk::error_text(e));
  }
  update_gui();
  call_hook(wk::state().not_busy);
}

// --- middle ground and optimization ----------------------------------------------------------

void StylePane::import_middleground_image() {
  if (middleground_thumb) middleground_thumb->destroy();
  middleground_thumb = tk::make<thumbstrip::ThumbStrip>(
      frameMain, thumbstrip::ThumbStripArgs{.labelText = "QR-Image (B/W)",
                                            .set_im_func = [this](const imaging::PicturePtr& p) { return qrI->import_middleground(p); }});
  wk::set_pFrame(frameMain);
  middleground_thumb->load();
  show_edit();
}

void StylePane::reload_middleground_image() {
  if (middleground_thumb) middleground_thumb->reload();
  show_edit();
}

void StylePane::clear() {
  qrI->clear_optimize();
  show_edit();
}

void StylePane::optimize() {
  content()->update_appconf();
  try {
    qrI->optimize();
    wk::lookup(wk::roles::viewPane)->set_image(qrI->get_image_view());
  } catch (const std::exception& e) {
    auto text = design_error_text(e);
    if (!text) throw;
    content()->set_status_error(*text);
    return;
  }
  show_edit();
  check();
}

}  // namespace stylepane
