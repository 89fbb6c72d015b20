// ThumbStrip: one picture file of the design shown as a thumbnail. A 50 x 50
// box on a small canvas, a caption, "Reload" and "Clear", and two lines with
// the picture's size and its file name. A click on the box opens the
// open-file dialog; the picture read is handed to the owner's callback,
// which decides where it lives in the project, and the thumbnail shows what
// the callback returns.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "imaging/types.h"
#include "tk/tk.h"
#include "widgetkit/widgetkit.h"

namespace thumbstrip {

using imaging::PicturePtr;

// --- the plain rules of the widget ---------------------------------------------------

// The size of a w x h picture scaled into a box x box square: the longer side
// becomes box, the other side box·short/long rounded down, but at least 1.
std::pair<int, int> thumb_size(int w, int h, int box = 50);

// The file line's text: "-" for no name or an empty one; a name of more than
// 45 characters (code points, never cut inside a UTF-8 sequence) becomes
// "..." and its last 44 characters.
std::string file_text(const std::optional<std::string>& name);

// Whether a name is read through rasterfile: it ends with ".tif" or ".tiff"
// (case matters: "A.TIF" goes through the image library).
bool is_tiff_name(const std::string& name);

// The file types of the picture open dialog: PNG, GIF, TIFF and JPEG under
// the one name "all known", each in small and capital letters and TIFF and
// JPEG also in their long forms (".tiff", ".jpeg").
std::vector<tk::FileType> picture_file_types();

// The picture as 8-bit RGBA; with a background ("light" or "dark") the colour
// of every fully transparent pixel becomes white, still transparent, or
// opaque black.
PicturePtr prepare_picture(const imaging::Picture& picture, const std::optional<std::string>& background);

// Reads a picture file: TIFF names through rasterfile, GIF files through a Tk
// photo image (needs the interpreter), everything else through the image
// library. IOError (with errno) for a file that can't be opened.
imaging::Picture read_picture_file(const std::string& filename);

// The text Reload shows for an error of reading the stored file: "Path/File
// not found:\n" and the name for an operating-system error (one with an
// errno), the error itself ("ClassName: message") for any other.
std::string reload_error_text(const std::exception& e, const std::string& filename);

// A resource path below the application folder. The icon path may be
// written with '/' or '\' separators; both name folders here.
std::string resource_path(const std::string& appDir, const std::string& icon);

// The ring colours of the box: (idle, hover). Windows has its system colours;
// elsewhere the theme's background and selection colours.
std::pair<std::string, std::string> ring_colors();
// The canvas background: the toolkit's default on Windows (empty), the
// theme's background elsewhere.
std::string canvas_background();

// --- the widget ----------------------------------------------------------------------

struct ThumbStripArgs {
  std::string labelText = "mg bg fg";
  std::function<PicturePtr(const PicturePtr&)> set_im_func{};
  std::function<void()> update_gui_func{};
  std::optional<std::string> background{};  // none, "light" or "dark"
  std::string icon = "/gui/emptyim_black.png";
  std::optional<std::string> appconfStrFilename{};
};

class ThumbStrip : public widgetkit::Frame {
 public:
  ThumbStrip(tk::Master master, ThumbStripArgs args = {}, const tk::Options& options = {});
  // A widget of its own, not a container: placing it leaves the implicit parent.
  std::shared_ptr<tk::Widget> child_container() override { return nullptr; }

  void set_im(const PicturePtr& pilIm, const std::optional<std::string>& filename = std::nullopt,
              bool display = true);
  void display();
  void clear();
  void load();
  void reload();
  void load_file(const std::string& filename);
  void size_warn(bool warn);
  void enter_event();
  void leave_event();
  // For an owner that places a widget of its own in the size line, to the
  // right of the text: from now on the text's column is kept as wide as the
  // whole size line (never narrower than its least width), so that widget
  // never covers the text, whatever the size and colour the line shows.
  void keep_size_line_clear();

  // The least width of the column of the caption, the size and the file line.
  static constexpr int kTextColumnLeast = 135;
  // The room keep_size_line_clear leaves right of the size text.
  static constexpr int kSizeLineGap = 6;

  // The stored file name: the project setting named appconfStrFilename, or,
  // for a thumbnail without a setting name, the one it keeps itself.
  std::optional<std::string> stored_filename() const;

  // The open-file dialog; tests put their own in its place.
  using OpenDialog = std::function<std::string(const tk::FileDialogOptions&)>;
  static OpenDialog& open_dialog();

  std::function<PicturePtr(const PicturePtr&)> set_im_func;
  std::function<void()> update_gui_func;
  std::optional<std::string> background;
  std::optional<std::string> appconfStrFilename;
  std::string icon;
  std::shared_ptr<tk::Widget> pFrame;
  std::optional<std::string> path;
  std::optional<int> canItem;
  int height = 50;
  int width = 50;
  int offset = 2;
  std::string title;
  bool loading = false;
  std::shared_ptr<tk::Photo> tkImEmpty;
  std::optional<PicturePtr> pilIm;  // absent until the first set_im
  PicturePtr pilImThumb;
  std::shared_ptr<tk::Photo> tkIm;
  // The file name of a thumbnail without a setting name.
  std::optional<std::string> ownFilename;

  std::shared_ptr<widgetkit::Frame> frameCan;
  std::shared_ptr<tk::Canvas> can;
  std::shared_ptr<widgetkit::Label> labelName;
  std::shared_ptr<widgetkit::Button> buttonReload;
  std::shared_ptr<widgetkit::Button> buttonClear;
  std::shared_ptr<widgetkit::LabelInfo> labelInfoSize;
  std::shared_ptr<widgetkit::LabelInfo> labelInfoFile;

 private:
  void fit_text_column();
  int textColumn_ = kTextColumnLeast;
};

}  // namespace thumbstrip
