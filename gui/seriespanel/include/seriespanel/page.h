// The series pages of the batch panel: one QR code per row of a spreadsheet
// (SeriesPage) or per contact row (VCardSeriesPage), written into an output
// folder by the batch engine, with progress, Stop, warnings and per-row
// errors; the preview of a data set in the main window; template data files;
// opening files and folders with the desktop.
//
// A page is built in two steps: the constructor sets the state (no widget
// yet), then a frame is given (`frame`) and build_fields() creates the
// widgets in it. The batch content editor combines a page with its own page
// base; reset(), clear() and build_fields() are virtual for that.
//
// Everything runs on the GUI thread. A run is synchronous and lets Tk process
// pending events only between data sets.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/types.h"
#include "seriesrun/datasettable.h"
#include "seriesrun/seriesrun.h"
#include "tk/tk.h"
#include "widgetkit/fittext.h"
#include "widgetkit/widgetkit.h"

namespace seriespanel {

using TemplateRows = std::vector<std::vector<std::string>>;

// The longest caption the preview label shows unshortened.
inline constexpr int PREVIEW_MAX_CHARS = 50;
// The output folder inside the project's working folder.
inline constexpr const char* DEFAULT_OUTPUT_FOLDER = "glyr-output";

// Where the output-folder dialog opens: the folder itself when it exists,
// else its nearest existing parent (a fresh default folder is made only by
// the first run); "" when none exists.
std::string nearest_existing_folder(const std::string& folder);

// The sample rows of the two template files, one row each, cells in column order.
const TemplateRows& DATA_TEMPLATE_ROWS();
const TemplateRows& VCARD_TEMPLATE_ROWS();

// --- what a page uses of the main window ------------------------------------

enum class PictureArea { View, Edit };  // viewPane, editArea

// Each call throws tools::AttributeError when the partner it needs (content
// pane, content editor, preview pane, edit area, host) is not there.
class MainWindow {
 public:
  virtual ~MainWindow() = default;
  // contentPane
  virtual void update_appconf() = 0;
  virtual void update_gui() = 0;
  virtual void set_status_working(bool grab) = 0;
  virtual void set_status_ok() = 0;
  virtual void warn_mask_pattern(bool flag) = 0;
  virtual void generate_event(bool warnMaskPattern) = 0;  // without an event
  // recordSheet
  virtual void update_data(const std::string& dataSymString) = 0;
  // viewPane and editArea
  virtual void manage_from_background(PictureArea area, const imaging::PicturePtr& picture) = 0;
  virtual void manage_after_background(PictureArea area) = 0;
  // guiMain
  virtual void block() = 0;
  virtual void unblock() = 0;
  // qrI: the view picture rendered last, the edit picture (recycled).
  virtual imaging::PicturePtr get_image_view_last() = 0;
  virtual imaging::PicturePtr get_image_edit_recycle() = 0;
};

// The window the pages talk to; null restores the default (the host's
// registered panes).
void set_main_window(std::shared_ptr<MainWindow> window);
MainWindow& main_window();

// --- opening files and folders with the desktop -----------------------------

class Opener {
 public:
  virtual ~Opener() = default;
  // Starts opening the absolute path; does not wait for it. An opener that
  // cannot be started throws (tools::IOError).
  virtual void open(const std::string& absolutePath) = 0;
};

// Runs `program path` with posix_spawnp (no shell, the path the only
// argument) and collects its exit with a Tk timer; a failure is shown then.
class SpawnOpener : public Opener {
 public:
  explicit SpawnOpener(std::string program = "xdg-open", int pollMs = 100);
  void open(const std::string& absolutePath) override;
  // The text shown when the program ends with a failure.
  static std::string failure_text(const std::string& program, const std::string& path, int status);

  std::string program;
  int pollMs;
};

// Null restores the default SpawnOpener("xdg-open").
void set_opener(std::shared_ptr<Opener> opener);
Opener& opener();

// Opens a file or folder with the application the desktop associates with it.
void open_with_system(const std::string& filename);

// --- the standard dialogs, replaceable for tests ------------------------------

struct Dialogs {
  std::function<std::string(const tk::FileDialogOptions&)> askopenfilename;
  std::function<std::string(const tk::FileDialogOptions&)> asksaveasfilename;
  std::function<std::string(const tk::DirectoryDialogOptions&)> askdirectory;
};
// Tk's dialogs by default; reset_dialogs() brings them back.
Dialogs& dialogs();
void reset_dialogs();

// --- the preview of a data set in the main window ------------------------------

class SeriesPreview {
 public:
  SeriesPreview();
  virtual ~SeriesPreview() = default;

  seriesrun::CodeMaker gen;
  std::unique_ptr<seriesrun::DataSource> source;

  // Puts the data text into the main window as its design and starts its generation.
  void show_data(const std::string& data);
  // show_data with the first row of the table.
  void show_row(seriesrun::DataSetTable& table);

 protected:
  explicit SeriesPreview(std::unique_ptr<seriesrun::DataSource> source);
};

// Its data text for a row is the vCard made from the row.
class VCardSeriesPreview : public SeriesPreview {
 public:
  VCardSeriesPreview();
};

// --- the pages -------------------------------------------------------------------

// What a page class is: the class attributes the two pages differ in.
struct PageClass {
  std::string displayString;
  std::string templateFileName;
  std::vector<std::string> headers;
  const TemplateRows* templateRows = nullptr;
  bool vcard = false;  // VCardSeriesRun and VCardSeriesPreview instead of SeriesRun and SeriesPreview
};

class SeriesPage {
 public:
  // With a master, `frame` is that master. Runs reset() and makes the preview.
  explicit SeriesPage(std::shared_ptr<tk::Widget> master = nullptr);
  virtual ~SeriesPage();
  SeriesPage(const SeriesPage&) = delete;
  SeriesPage& operator=(const SeriesPage&) = delete;

  // The class attributes.
  static const PageClass& data_page_class();
  const PageClass& page_class() const { return *cls_; }
  const std::string& displayString() const { return cls_->displayString; }
  const std::string& templateFileName() const { return cls_->templateFileName; }
  const std::vector<std::string>& headers() const { return cls_->headers; }
  const TemplateRows& templateRows() const { return *cls_->templateRows; }
  // The part of displayString before its first ":" ("Batch").
  std::string display_prefix() const;

  // --- state
  std::shared_ptr<tk::Widget> frame;
  std::string path;
  std::string basename;
  std::string templateBasename;
  std::optional<std::string> filename;
  bool running = false;
  std::optional<uint64_t> contentHash;
  std::string outputFolder;
  // Shared so that a run keeps its table while a load replaces the page's.
  std::shared_ptr<seriesrun::DataSetTable> table;
  std::unique_ptr<SeriesPreview> seriesPreview;
  std::unique_ptr<seriesrun::SeriesRun> runner;
  bool stopRequested = false;

  // --- widgets (build_fields)
  std::shared_ptr<widgetkit::FitLabel> labelDataFile;
  std::shared_ptr<widgetkit::Label> labelPreview;
  std::shared_ptr<widgetkit::FitLabel> labelInputWarning;
  std::shared_ptr<widgetkit::Frame> separator;
  std::shared_ptr<widgetkit::FitLabel> labelOutputFolder;
  std::shared_ptr<widgetkit::Frame> frameStop;
  std::shared_ptr<widgetkit::Label> labelOutputWarning;
  std::shared_ptr<widgetkit::FitLabel> labelProgress;
  // The buttons, in layout order: "Save New Empty Template Data File...",
  // "Load...", "Reload", "Edit", "Set...", "Explore", "Run: Export .png (RGB
  // Color)", "Run: Export .tif (CMYK Color)", "Stop".
  std::vector<std::shared_ptr<widgetkit::Button>> buttons;

  // --- state, layout and data files
  virtual void reset();
  virtual void clear();
  virtual void build_fields();
  virtual std::string _row_caption(const seriesrun::DataSet& D) const;
  void load_data_file(const std::string& filename);
  void ask_data_file();
  void ask_output_folder();
  void set_output_folder(const std::string& folder);
  void explore_output_folder();

  // --- run control
  void show_progress(int i, const std::string& msg = "", bool err = false);
  std::string input_warning_text();
  virtual std::vector<std::string>& add_data_warnings(std::vector<std::string>& warningList);
  void update_input_warning();
  void update_output_warning(std::vector<std::string>& warnings);
  void update_output_warning();  // with an empty list
  void reload_data_file();
  void edit_data_file();
  void request_stop();
  void starting();
  void stopped();
  tk::Result click_filter(const tk::Event* event = nullptr);
  int bad_row_number(int i, const std::exception& e) const;
  void run(bool tif);
  void run_png();
  void run_tif();
  void set_data_basename(const std::string& filename);
  void set_template_basename(const std::string& filename);
  void set_initial_folder(const std::string& filename);

  // --- preview in the main window
  void show_preview();
  void show_generated();

  // --- template data file
  void save_template();

  // True while run() is on the stack (stopped() does not clear it).
  bool run_active() const { return loopActive_; }

 protected:
  SeriesPage(const PageClass& cls, std::shared_ptr<tk::Widget> master);

 private:
  void init(std::shared_ptr<tk::Widget> master);
  std::unique_ptr<seriesrun::SeriesRun> make_runner(bool tif) const;
  // run() from `starting` on; `done` follows the data sets done.
  void run_loop(bool tif, seriesrun::DataSetTable& tbl, int& done);
  std::function<void(const tk::Words&)> command(void (SeriesPage::*op)());

  const PageClass* cls_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // the widgets' callbacks hold it weakly
  bool loopActive_ = false;
  bool aborted_ = false;  // the run's lock was released from outside (stopped() during a run)
  std::string focusBefore_;
};

class VCardSeriesPage : public SeriesPage {
 public:
  explicit VCardSeriesPage(std::shared_ptr<tk::Widget> master = nullptr);
  static const PageClass& vcard_page_class();

  std::string _row_caption(const seriesrun::DataSet& D) const override;
  std::vector<std::string>& add_data_warnings(std::vector<std::string>& warningList) override;
};

// The progress message of a data set that failed in a run, for the spreadsheet
// row `row`: code length overflow, batch run and document errors, and errors
// of the system (errno 22 "Invalid filename.", errno 2 " Reserved filename?"
// appended). Nullopt for an error the page does not report itself.
std::optional<std::string> row_error_text(const std::exception& e, int row, bool codeLengthOverflow = false);

// The caption cut to PREVIEW_MAX_CHARS characters (not bytes) and "...".
std::string shorten_caption(const std::string& caption);

}  // namespace seriespanel
