// The series page: state, layout, data files and the series run.
#include "seriespanel/page.h"

#include <filesystem>

#include "appconf/appconf.h"
#include "codedoc/document.h"
#include "seriesrun/columns.h"
#include "tools/errors.h"
#include "tools/text.h"

namespace seriespanel {

namespace fs = std::filesystem;
using widgetkit::Place;
using widgetkit::gri;

namespace {

const std::string MASK_WARNING = "Warning: Mask pattern \"optB\" may slow down automatic generation.";

std::string slashes(const std::string& s) { return tools::replace_all(s, "\\", "/"); }

std::string join_lines(const std::vector<std::string>& items) {
  std::string out;
  for (size_t k = 0; k < items.size(); ++k) {
    if (k) out += '\n';
    out += items[k];
  }
  return out;
}

std::string project_path() { return appconf::prj().attr("path").as_text(); }

// The last path component, as the dialogs propose it ("" after a final "/").
std::string last_component(const std::string& filename) {
  size_t slash = filename.find_last_of('/');
  return slash == std::string::npos ? filename : filename.substr(slash + 1);
}

// A partner call that may be missing: an AttributeError ends it silently.
template <class F>
void guarded(F&& fn) {
  try {
    fn();
  } catch (const tools::AttributeError&) {
  }
}

void grid_remove(const tk::Widget& w) { tk::callv({"grid", "remove", w.path()}); }

// How many rows, and the first few of them, take the file name of an earlier row.
constexpr size_t DUPLICATE_ROWS_NAMED = 5;
std::string duplicate_rows_text(const std::vector<int>& rows) {
  if (rows.empty()) return "no row shares a file name with an earlier row";
  const bool one = rows.size() == 1;
  std::string s = std::to_string(rows.size()) + (one ? " row shares" : " rows share") +
                  " a file name with an earlier row: " + (one ? "row " : "rows ");
  for (size_t k = 0; k < rows.size() && k < DUPLICATE_ROWS_NAMED; ++k) s += (k ? ", " : "") + std::to_string(rows[k]);
  if (rows.size() > DUPLICATE_ROWS_NAMED) s += " and " + std::to_string(rows.size() - DUPLICATE_ROWS_NAMED) + " more";
  return s;
}

// What the end of a run adds when files of earlier rows were replaced.
std::string replaced_text(int replaced) {
  if (replaced <= 0) return "";
  return replaced == 1 ? " (1 file replaced by a later row)"
                       : " (" + std::to_string(replaced) + " files replaced by later rows)";
}

}  // namespace

// --- class attributes -----------------------------------------------------------

const PageClass& SeriesPage::data_page_class() {
  static const PageClass c{"Batch: Multiple QR Codes", "template_qrdata.xls", seriesrun::DATA_COLUMNS,
                           &DATA_TEMPLATE_ROWS(), false};
  return c;
}

const PageClass& VCardSeriesPage::vcard_page_class() {
  static const PageClass c{"Batch: Multiple vCard QR Codes", "template_vcard.xls", seriesrun::VCARD_COLUMNS,
                           &VCARD_TEMPLATE_ROWS(), true};
  return c;
}

std::string SeriesPage::display_prefix() const {
  const std::string& d = displayString();
  return d.substr(0, d.find(':'));
}

// --- construction and state -------------------------------------------------------

SeriesPage::SeriesPage(std::shared_ptr<tk::Widget> master) : SeriesPage(data_page_class(), std::move(master)) {}

SeriesPage::SeriesPage(const PageClass& cls, std::shared_ptr<tk::Widget> master) : cls_(&cls) { init(std::move(master)); }

SeriesPage::~SeriesPage() = default;

void SeriesPage::init(std::shared_ptr<tk::Widget> master) {
  if (master) frame = std::move(master);
  SeriesPage::reset();
  if (cls_->vcard)
    seriesPreview = std::make_unique<VCardSeriesPreview>();
  else
    seriesPreview = std::make_unique<SeriesPreview>();
}

VCardSeriesPage::VCardSeriesPage(std::shared_ptr<tk::Widget> master)
    : SeriesPage(vcard_page_class(), std::move(master)) {}

void SeriesPage::reset() {
  path = project_path();
  basename = templateFileName();
  templateBasename = templateFileName();
  filename.reset();
  running = false;
  contentHash.reset();
  outputFolder = slashes(project_path() + "/" + DEFAULT_OUTPUT_FOLDER);
}

void SeriesPage::clear() {
  table.reset();
  labelPreview->set("-");
  if (!filename || filename->empty()) labelDataFile->set("");
  std::string shown = labelDataFile->get();
  if (!shown.empty() && shown.front() != '(') labelDataFile->set("(" + shown + ")");
  show_progress(0);
  set_output_folder(outputFolder);
  update_input_warning();
  update_output_warning();
}

std::function<void(const tk::Words&)> SeriesPage::command(void (SeriesPage::*op)()) {
  std::weak_ptr<int> alive = alive_;
  return [this, alive, op](const tk::Words&) {
    if (alive.expired()) return;
    try {
      (this->*op)();
    } catch (const std::exception& e) {
      // What the page does not report itself reaches the user here.
      widgetkit::error(e);
    }
  };
}

void SeriesPage::build_fields() {
  buttons.clear();
  auto button = [this](const std::string& text, void (SeriesPage::*op)()) {
    auto b = tk::make<widgetkit::Button>(tk::Options{{"text", text}});
    b->configure({{"command", b->command(command(op))}});
    buttons.push_back(b);
    return b;
  };
  auto label = [](tk::Master master, const std::string& text, tk::Options extra = {}) {
    extra.insert(extra.begin(), {"text", text});
    if (master.get()) return tk::make<widgetkit::Label>(master, extra);
    return tk::make<widgetkit::Label>(extra);
  };
  // Paths and the progress message take the width their column has and
  // never widen the window: paths are shortened in the middle, messages wrap.
  auto fit_label = [](tk::Master master, widgetkit::Fit fit, const std::string& text) {
    if (master.get()) return tk::make<widgetkit::FitLabel>(master, fit, tk::Options{{"text", text}});
    return tk::make<widgetkit::FitLabel>(fit, tk::Options{{"text", text}});
  };
  auto separator_line = [this](int row) {
    // Two pixels high: the themed frame draws no border at a height of one.
    auto s = tk::make<widgetkit::Frame>(frame, tk::Options{{"height", 2}, {"borderwidth", 1}, {"relief", "solid"}});
    gri(s, {{"row", row}, {"column", 10}, {"sticky", "sew"}, {"padx", tk::pair(3, 3)}, {"pady", tk::pair(15, 5)},
            {"columnspan", 100}});
    return s;
  };
  std::shared_ptr<widgetkit::Frame> f3;
  {
    auto f1 = tk::make<widgetkit::Frame>(frame);
    gri(f1, {{"row", 10}, {"column", 10}, {"sticky", "we"}});
    f1->grid_columnconfigure(30, {{"weight", 1}});
    auto b1 = f1->block();
    gri(label(nullptr, "Data File"), {{"row", 10}, {"column", 10}, {"columnspan", 100}});
    {
      auto f2 = tk::make<widgetkit::Frame>();
      gri(f2, {{"row", 20}, {"column", 10}, {"columnspan", 100}, {"sticky", "we"}});
      auto b2 = f2->block();
      gri(button("Save New Empty Template Data File...", &SeriesPage::save_template), {{"row", 10}, {"column", 10}});
      gri(button("Load...", &SeriesPage::ask_data_file), {{"row", 10}, {"column", 20}});
      gri(button("Reload", &SeriesPage::reload_data_file), {{"row", 10}, {"column", 30}});
      gri(button("Edit", &SeriesPage::edit_data_file), {{"row", 10}, {"column", 40}});
      labelDataFile = fit_label(nullptr, widgetkit::Fit::Shorten, "");
      gri(labelDataFile, {{"row", 20}, {"column", 10}, {"columnspan", 100}, {"sticky", "we"}});
    }
    {
      f3 = tk::make<widgetkit::Frame>(frame);
      gri(f3, {{"row", 20}, {"column", 10}, {"columnspan", 100}});
      auto b3 = f3->block();
      gri(label(nullptr, "Preview: "), {{"row", 10}, {"column", 10}});
      labelPreview = label(nullptr, "", {{"style", "BatchPreviewStyle.Label"}});
      gri(labelPreview, {{"row", 10}, {"column", 20}, {"columnspan", 100}});
    }
    // Its lines may name many rows: wrapped to the column, never wider.
    labelInputWarning = fit_label(nullptr, widgetkit::Fit::Wrap, "");
    labelInputWarning->configure({{"foreground", "red"}});
    gri(labelInputWarning, {{"row", 30}, {"column", 10}, {"columnspan", 100}, {"sticky", "we"}});
    grid_remove(*labelInputWarning);
  }
  separator = separator_line(30);
  gri(label(frame, "Output Folder"), {{"row", 40}, {"column", 10}, {"columnspan", 100}});
  {
    auto f4 = tk::make<widgetkit::Frame>(frame);
    gri(f4, {{"row", 50}, {"column", 10}, {"columnspan", 100}, {"sticky", "we"}});
    f4->grid_columnconfigure(30, {{"weight", 1}});
    auto b4 = f4->block();
    gri(button("Set...", &SeriesPage::ask_output_folder), {{"row", 10}, {"column", 10}});
    gri(button("Explore", &SeriesPage::explore_output_folder), {{"row", 10}, {"column", 20}});
    labelOutputFolder = fit_label(nullptr, widgetkit::Fit::Shorten, outputFolder);
    gri(labelOutputFolder, {{"row", 20}, {"column", 10}, {"columnspan", 100}, {"sticky", "we"}});
  }
  separator = separator_line(60);
  {
    auto f5 = tk::make<widgetkit::Frame>(frame);
    gri(f5, {{"row", 70}, {"column", 10}});
    auto b5 = f5->block();
    gri(label(nullptr, "For safety, make sure to externally double check exported codes."),
        {{"row", 10}, {"column", 10}, {"columnspan", 100}, {"sticky", "nw"}});
    gri(button("Run: Export .png (RGB Color)", &SeriesPage::run_png), {{"row", 20}, {"column", 10}});
    gri(button("Run: Export .tif (CMYK Color)", &SeriesPage::run_tif), {{"row", 20}, {"column", 20}});
    frameStop = tk::make<widgetkit::Frame>();
    gri(frameStop, {{"row", 20}, {"column", 30}});
    {
      auto bs = frameStop->block();
      gri(button("Stop", &SeriesPage::request_stop), {{"row", 10}, {"column", 10}});
    }
    std::weak_ptr<int> alive = alive_;
    frameStop->bind("<Button>", [this, alive](const tk::Event& e) {
      return alive.expired() ? tk::Result::Continue : click_filter(&e);
    });
  }
  labelOutputWarning = label(frame, "", {{"foreground", "red"}});
  gri(labelOutputWarning, {{"row", 80}, {"column", 10}, {"columnspan", 100}, {"sticky", "nw"}});
  grid_remove(*labelOutputWarning);
  labelProgress = fit_label(frame, widgetkit::Fit::Wrap, "0 / 0");
  gri(labelProgress, {{"row", 90}, {"column", 10}, {"columnspan", 100}, {"sticky", "nwe"}});
  clear();
}

std::string SeriesPage::_row_caption(const seriesrun::DataSet& D) const {
  auto cell = [&D](const std::string& key) {
    auto it = D.find(key);
    return it == D.end() ? std::string() : it->second;
  };
  return cell(seriesrun::KEY_FILENAME) + "  " + cell(seriesrun::KEY_QRDATA);
}

std::string VCardSeriesPage::_row_caption(const seriesrun::DataSet& D) const {
  std::string out;
  for (size_t k = 0; k < seriesrun::VCARD_COLUMNS.size(); ++k) {
    if (k) out += "  ";
    auto it = D.find(seriesrun::VCARD_COLUMNS[k]);
    if (it != D.end()) out += it->second;
  }
  return out;
}

// --- data files and the output folder -------------------------------------------------

void SeriesPage::load_data_file(const std::string& filename_) {
  std::shared_ptr<seriesrun::DataSetTable> loaded;
  try {
    loaded = std::make_shared<seriesrun::DataSetTable>(headers(), filename_);
  } catch (const tools::Exception& e) {
    // Every failed load leaves the page without a table, whatever failed: a
    // header or row, the sheet, or the reader (no workbook, a damaged one, a
    // file that can't be read), so that Run never goes on with the file
    // loaded before.
    clear();
    widgetkit::error(e);
    return;
  }
  table = std::move(loaded);
  filename = filename_;
  labelDataFile->set(filename_);
  update_input_warning();
  update_output_warning();
  show_preview();
  show_progress(0);
  if (contentHash != table->dataHash) {
    contentHash = table->dataHash;
    labelProgress->configure({{"foreground", "dark green"}});
  }
  seriesPreview->show_row(*table);
}

void SeriesPage::ask_data_file() {
  tk::FileDialogOptions o;
  o.title = "Glyphora: Open " + display_prefix() + " Spreadsheet";
  o.filetypes = tk::any_letter_case({{"Microsoft Excel", {".xlsx"}}, {"Microsoft Excel", {".xls"}}});
  o.initialdir = path;
  o.initialfile = basename;
  std::string chosen = dialogs().askopenfilename(o);
  if (chosen.empty()) return;
  set_data_basename(chosen);
  set_initial_folder(chosen);
  load_data_file(chosen);
}

std::string nearest_existing_folder(const std::string& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(folder), ec);
  if (ec) return {};
  while (!p.empty()) {
    if (fs::is_directory(p, ec)) return p.string();
    fs::path parent = p.parent_path();
    if (parent == p) break;
    p = std::move(parent);
  }
  return {};
}

void SeriesPage::ask_output_folder() {
  tk::DirectoryDialogOptions o;
  o.title = "Glyphora: Batch " + display_prefix() + " Output Folder";
  o.initialdir = nearest_existing_folder(outputFolder);
  std::string chosen = dialogs().askdirectory(o);
  if (chosen.empty()) return;
  set_initial_folder(chosen);
  set_output_folder(chosen);
}

void SeriesPage::set_output_folder(const std::string& folder) {
  outputFolder = folder;
  labelOutputFolder->set(slashes(folder));
}

void SeriesPage::explore_output_folder() {
  if (outputFolder.empty()) return;
  seriesrun::ensure_folder(outputFolder);
  // The folder comes from project data: a file of that name is not handed
  // to the desktop (it would be opened, or run, as a document).
  std::error_code ec;
  if (!fs::is_directory(outputFolder, ec)) {
    widgetkit::error("The output folder is not a folder: " + outputFolder);
    return;
  }
  open_with_system(outputFolder);
}

// --- progress and warnings -------------------------------------------------------------

void SeriesPage::show_progress(int i, const std::string& msg, bool err) {
  labelProgress->configure({{"foreground", err ? "red" : "black"}});
  if (table)
    labelProgress->set(std::to_string(i) + " / " + std::to_string(table->size()) + " " + msg);
  else
    labelProgress->set("0 / 0");
}

std::string SeriesPage::input_warning_text() {
  std::vector<std::string> warnings;
  if (table && table->has_duplicate_filenames({".png", ".tif"})) {
    // Which rows lose their file: the run says how many it replaced, the
    // warning says where before the run starts. Names such as "a" and
    // "a.png" collide in one format only.
    const std::vector<int> png = table->duplicate_filename_rows(".png"), tif = table->duplicate_filename_rows(".tif");
    std::string text = "Warning: Duplicate output filenames.\n";
    if (png == tif)
      text += duplicate_rows_text(png) + ".";
    else
      text += "As .png files, " + duplicate_rows_text(png) + ".\nAs .tif files, " + duplicate_rows_text(tif) + ".";
    warnings.push_back(text);
  }
  return join_lines(add_data_warnings(warnings));
}

std::vector<std::string>& SeriesPage::add_data_warnings(std::vector<std::string>& warningList) {
  if (table && table->has_duplicates(seriesrun::KEY_QRDATA)) warningList.push_back("Warning: Duplicate qrdata.");
  return warningList;
}

std::vector<std::string>& VCardSeriesPage::add_data_warnings(std::vector<std::string>& warningList) {
  if (!table || table->size() == 0) return warningList;
  if (table->has_duplicates(seriesrun::KEY_EMAIL)) warningList.push_back("Warning: Duplicate eMail addresses.");
  return warningList;
}

void SeriesPage::update_input_warning() {
  std::string text = input_warning_text();
  labelInputWarning->set(text);
  grid_remove(*labelInputWarning);
  if (!text.empty()) labelInputWarning->grid();
}

void SeriesPage::update_output_warning(std::vector<std::string>& warnings) {
  guarded([] { main_window().warn_mask_pattern(true); });
  if (appconf::qr().attr("maskPattern").as_int() == appconf::MASK_OPT_B) warnings.push_back(MASK_WARNING);
  grid_remove(*labelOutputWarning);
  if (!warnings.empty()) {
    labelOutputWarning->set(join_lines(warnings));
    labelOutputWarning->grid();
  }
}

void SeriesPage::update_output_warning() {
  std::vector<std::string> none;
  update_output_warning(none);
}

// --- small commands -----------------------------------------------------------------------

void SeriesPage::reload_data_file() {
  if (filename && !filename->empty())
    load_data_file(*filename);
  else
    ask_data_file();
}

void SeriesPage::edit_data_file() {
  if (filename && !filename->empty()) open_with_system(*filename);
}

void SeriesPage::set_data_basename(const std::string& f) { basename = last_component(f); }

void SeriesPage::set_template_basename(const std::string& f) { templateBasename = last_component(f); }

void SeriesPage::set_initial_folder(const std::string& f) {
  fs::path a = fs::absolute(fs::path(f)).lexically_normal();
  // "/a/b/" names the folder b, as "/a/b" does.
  if (!a.has_filename() && a.has_relative_path()) a = a.parent_path();
  path = a.parent_path().string();
  appconf::prj().set_attr("path", path);
}

// --- the running state ------------------------------------------------------------------------

void SeriesPage::request_stop() { stopRequested = true; }

void SeriesPage::starting() {
  frameStop->grab_set();
  running = true;
  // Keys go to the Stop frame while the run holds the window: none reaches
  // an entry and changes a setting in the middle of a series.
  focusBefore_ = tk::focus_get();
  frameStop->focus_force();
  guarded([] {
    main_window().set_status_working(false);
    main_window().block();
  });
}

void SeriesPage::stopped() {
  if (frameStop && frameStop->alive()) frameStop->grab_release();
  // Called from outside while run() is on the stack: the run has lost its
  // lock and ends at its next data set.
  if (loopActive_) aborted_ = true;
  if (running && !focusBefore_.empty()) {
    auto w = tk::Widget::from_path(focusBefore_);
    if (w && w->alive()) w->focus_set();
  }
  focusBefore_.clear();
  running = false;
  guarded([] {
    main_window().set_status_ok();
    main_window().unblock();
  });
}

tk::Result SeriesPage::click_filter(const tk::Event*) { return running ? tk::Result::Break : tk::Result::Continue; }

int SeriesPage::bad_row_number(int i, const std::exception& e) const {
  auto* ex = dynamic_cast<const tools::Exception*>(&e);
  if (ex && ex->iBad) return static_cast<int>(*ex->iBad) + 2;
  return i + 2;
}

std::unique_ptr<seriesrun::SeriesRun> SeriesPage::make_runner(bool tif) const {
  if (cls_->vcard) return std::make_unique<seriesrun::VCardSeriesRun>(outputFolder, tif);
  return std::make_unique<seriesrun::SeriesRun>(outputFolder, tif);
}

std::optional<std::string> row_error_text(const std::exception& e, int row_, bool codeLengthOverflow) {
  std::string row = std::to_string(row_);
  if (codeLengthOverflow || dynamic_cast<const codedoc::ExceptionCodeLengthOverflow*>(&e))
    return "Error: Code data length overflow. Row: " + row + ". See the FAQ for details.";
  auto* ex = dynamic_cast<const tools::Exception*>(&e);
  if (ex && (dynamic_cast<const seriesrun::BatchRunError*>(&e) || codedoc::in_code_errors(e)))
    return ex->class_name() + ": " + ex->message() + " Row: " + row;
  if (auto* io = dynamic_cast<const tools::IOError*>(&e)) {
    std::string text = tools::exc_info(*io);
    if (io->errnum == 22)
      text = "Invalid filename.";
    else if (io->errnum == 2)
      text += " Reserved filename?";
    return text + " Row: " + row;
  }
  return std::nullopt;
}

void SeriesPage::run_png() { run(false); }
void SeriesPage::run_tif() { run(true); }

void SeriesPage::run(bool tif) {
  if (!table) return;
  // A run already on the stack (its lock may have been released from
  // outside) is never nested: the table's position is shared.
  if (running || loopActive_) return;
  main_window().update_appconf();

  struct Finish {
    SeriesPage* page;
    ~Finish() {
      try {
        page->stopped();
      } catch (...) {
        // the window is going away
      }
      page->loopActive_ = false;
    }
  };
  loopActive_ = true;
  aborted_ = false;
  Finish finish{this};
  std::shared_ptr<seriesrun::DataSetTable> tbl = table;  // kept even when a load replaces the page's

  int done = 0;  // data sets done, for the progress line of an error that leaves the run
  try {
    run_loop(tif, *tbl, done);
  } catch (const std::exception& e) {
    // The error dialog follows; the progress line tells it too, in red, so
    // that a run that never wrote its first file does not end looking fine.
    try {
      show_progress(done, widgetkit::error_text(e), true);
    } catch (...) {
      // the window is going away
    }
    throw;
  }
}

void SeriesPage::run_loop(bool tif, seriesrun::DataSetTable& tbl, int& done) {
  starting();
  runner = make_runner(tif);
  show_progress(0);
  update_output_warning();
  tk::update();

  // Pre-check on the longest data set. Its error is kept as an object and
  // reported after the first data set.
  std::exception_ptr remembered;
  std::optional<std::string> rememberedData;
  std::vector<std::string> runWarnings;
  tbl.reset();
  try {
    runner->check(tbl);
  } catch (const seriesrun::BatchRunWarning& w) {
    runWarnings.push_back(tools::exc_info(w));
  } catch (const tools::Exception& e) {
    remembered = std::current_exception();
    rememberedData = e.dataBad;
  } catch (...) {
    remembered = std::current_exception();
  }
  update_output_warning(runWarnings);
  tk::update();

  tbl.reset();
  stopRequested = false;
  const int n = tbl.size();
  int i = 0;
  // Files of earlier rows that a later row's file replaced: said at every end.
  auto replaced = [this] { return replaced_text(runner->replaced); };
  for (seriesrun::DataSet* D; (D = tbl.next()) != nullptr; ++i) {
    done = i;
    if (aborted_) {
      show_progress(i, "stopped" + replaced(), true);
      return;
    }
    try {
      runner->process_data_set(*D);
      if (i == 0 && remembered) {
        if (rememberedData) runner->data = *rememberedData;
        std::rethrow_exception(remembered);
      }
      if (i == 1) show_generated();
    } catch (const std::exception& e) {
      std::optional<std::string> msg =
          row_error_text(e, bad_row_number(i, e), runner->qrI->is_code_length_overflow(e));
      if (!msg) throw;
      show_progress(i, *msg + replaced(), true);
      seriesPreview->show_data(runner->data);
      return;
    }
    done = i + 1;
    show_progress(i + 1);
    tk::update();
    if ((stopRequested || aborted_) && i < n - 1) {
      show_progress(i + 1, "stopped" + replaced(), true);
      return;
    }
  }
  show_progress(n, "ok" + replaced());
  update_output_warning();
}

}  // namespace seriespanel
