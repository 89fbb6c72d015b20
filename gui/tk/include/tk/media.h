// Photo images, fonts and the standard dialogs of Tk.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/types.h"
#include "tk/core.h"

namespace tk {

class Widget;

// A Tk photo image with a generated name; deleted when the object dies
// (widgets that show it then show nothing).
class Photo {
 public:
  Photo();  // an empty photo
  Photo(const Photo&) = delete;
  Photo& operator=(const Photo&) = delete;
  ~Photo();

  // The picture's pixels through Tk_PhotoPutBlock (L, LA, RGB, RGBA; CMYK
  // is refused with a ValueError).
  static std::shared_ptr<Photo> from_picture(const imaging::Picture& picture);
  // `image create photo -file path` (Tk reads PNG and GIF itself).
  static std::shared_ptr<Photo> from_file(const std::string& path);
  // Frame `index` (from 0) of an animated GIF file (`-format {gif -index N}`);
  // TclError when the file has no such frame.
  static std::shared_ptr<Photo> gif_frame(const std::string& path, int index);
  // How many frames the GIF file holds (0 when it is no GIF Tk can read).
  static int gif_frame_count(const std::string& path);

  const std::string& name() const { return name_; }
  void put(const imaging::Picture& picture);  // replaces the whole image
  void blank();
  int width() const;
  int height() const;
  // The image as an RGBA picture (Tk_PhotoGetImage).
  imaging::Picture to_picture() const;

 private:
  std::string name_;
};

// A named Tk font (`font create`), deleted when the object dies.
class Font {
 public:
  // Options: family, size, weight, slant ... A font without family takes Tk's
  // default family.
  explicit Font(const Options& options = {});
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  ~Font();
  const std::string& name() const { return name_; }
  void configure(const Options& options);
  std::string actual(const std::string& option) const;  // e.g. "size"
  std::string cget(const std::string& option) const;

 private:
  std::string name_;
};
// `font families`.
std::vector<std::string> font_families();

// --- standard dialogs -----------------------------------------------------------

struct FileType {
  std::string label;                    // "PNG files"
  std::vector<std::string> patterns;    // {".png"} or {"*"}
};

struct FileDialogOptions {
  const Widget* parent = nullptr;
  std::string title;
  std::string initialdir;
  std::string initialfile;
  std::vector<FileType> filetypes;
  // With the dot (".png"): without it Tk appends "png" to a typed "code".
  std::string defaultextension;
};

// Tk's own file dialog (X11) matches the patterns case-sensitively: the
// types with each pattern followed by its form in capital letters, so that
// "BOOK.XLSX" is listed beside "book.xlsx" ({".xls"} → {".xls", ".XLS"}).
std::vector<FileType> with_capitals(std::vector<FileType> types);

// The same dialog lists a file whatever the letter case of its extension
// when every letter of a pattern is a bracket of its two forms ({".xls"} →
// {".[xX][lL][sS]"}: "old.xls", "OLD.XLS" and "Mixed.Xls"). Letters inside
// a bracket or after a backslash stay as they are.
std::vector<FileType> any_letter_case(std::vector<FileType> types);

// The chosen file name, or "" when the user cancelled.
std::string get_open_file(const FileDialogOptions& options = {});
std::string get_save_file(const FileDialogOptions& options = {});

struct DirectoryDialogOptions {
  const Widget* parent = nullptr;
  std::string title;
  std::string initialdir;
  bool mustexist = false;
};
std::string choose_directory(const DirectoryDialogOptions& options = {});

struct MessageBoxOptions {
  const Widget* parent = nullptr;
  std::string title;
  std::string message;
  std::string detail;
  std::string icon;  // error, info, question, warning; "" = Tk's default
  std::string type;  // ok, okcancel, yesno ...; "" = ok
  std::string default_;
};
// The symbolic name of the button chosen ("ok", "yes" ...).
std::string message_box(const MessageBoxOptions& options);

}  // namespace tk
