// Photo images, fonts and the standard dialogs.
#include "tk/media.h"

#include <algorithm>

#include "tk/widget.h"

#include "internal.h"
#include <tk.h>

namespace tk {

namespace {
std::uint64_t next_image = 0;
std::uint64_t next_font = 0;

Tk_PhotoHandle handle_of(const std::string& name) {
  Tk_PhotoHandle h = Tk_FindPhoto(interp(), name.c_str());
  if (!h) throw TclError("image \"" + name + "\" doesn't exist");
  return h;
}
}  // namespace

// --- Photo ---------------------------------------------------------------------------

Photo::Photo() : name_("gkimg" + std::to_string(++next_image)) { callv({"image", "create", "photo", name_}); }

Photo::~Photo() {
  if (!started()) return;
  try {
    callv({"image", "delete", name_});
  } catch (...) {
  }
}

std::shared_ptr<Photo> Photo::from_picture(const imaging::Picture& picture) {
  auto p = std::make_shared<Photo>();
  p->put(picture);
  return p;
}

std::shared_ptr<Photo> Photo::from_file(const std::string& path) {
  auto p = std::make_shared<Photo>();
  callv({p->name_, "read", path});
  return p;
}

std::shared_ptr<Photo> Photo::gif_frame(const std::string& path, int index) {
  auto p = std::make_shared<Photo>();
  callv({p->name_, "read", path, "-format", Arg::list({"gif", "-index", index})});
  return p;
}

int Photo::gif_frame_count(const std::string& path) {
  // Tk tells the number of frames only by failing past the last one.
  Photo probe;
  int n = 0;
  for (;; ++n) {
    try {
      callv({probe.name_, "read", path, "-format", Arg::list({"gif", "-index", n})});
    } catch (const TclError&) {
      return n;
    }
  }
}

void Photo::put(const imaging::Picture& pic) {
  using imaging::Mode;
  if (pic.mode == Mode::CMYK) throw tools::ValueError("a CMYK picture cannot be shown; convert it to RGB first");
  if (pic.width <= 0 || pic.height <= 0) {
    blank();
    callv({name_, "configure", "-width", 1, "-height", 1});
    callv({name_, "configure", "-width", 0, "-height", 0});
    return;
  }
  // Tk asks for alpha data always (see Tk_PhotoPutBlock, BUGS): grey as LA, colour as RGBA.
  bool grey = pic.mode == Mode::L || pic.mode == Mode::LA;
  int size = grey ? 2 : 4;
  std::vector<unsigned char> buf(static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height) * size);
  const int bands = pic.bands();
  const size_t n = static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* s = pic.data.data() + i * bands;
    unsigned char* d = buf.data() + i * size;
    switch (pic.mode) {
      case Mode::L: d[0] = s[0]; d[1] = 255; break;
      case Mode::LA: d[0] = s[0]; d[1] = s[1]; break;
      case Mode::RGB: d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = 255; break;
      default: d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = s[3]; break;
    }
  }
  Tcl_Interp* ip = interp();
  Tk_PhotoHandle h = handle_of(name_);
  Tk_PhotoBlank(h);
  if (Tk_PhotoSetSize(ip, h, pic.width, pic.height) != TCL_OK) detail::throw_result(ip);
  Tk_PhotoImageBlock block;
  block.pixelPtr = buf.data();
  block.width = pic.width;
  block.height = pic.height;
  block.pixelSize = size;
  block.pitch = pic.width * size;
  if (grey) {
    block.offset[0] = block.offset[1] = block.offset[2] = 0;
    block.offset[3] = 1;
  } else {
    for (int i = 0; i < 4; ++i) block.offset[i] = i;
  }
  if (Tk_PhotoPutBlock(ip, h, &block, 0, 0, pic.width, pic.height, TK_PHOTO_COMPOSITE_SET) != TCL_OK)
    detail::throw_result(ip);
}

void Photo::blank() { callv({name_, "blank"}); }
int Photo::width() const { return static_cast<int>(callv({"image", "width", name_}).to_int()); }
int Photo::height() const { return static_cast<int>(callv({"image", "height", name_}).to_int()); }

imaging::Picture Photo::to_picture() const {
  Tk_PhotoImageBlock b;
  Tk_PhotoGetImage(handle_of(name_), &b);
  imaging::Picture out(imaging::Mode::RGBA, b.width, b.height);
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      const unsigned char* s = b.pixelPtr + y * b.pitch + x * b.pixelSize;
      uint8_t* d = out.px(x, y);
      for (int c = 0; c < 4; ++c) d[c] = (b.offset[c] < b.pixelSize) ? s[b.offset[c]] : 255;
    }
  return out;
}

// --- Font ------------------------------------------------------------------------------

Font::Font(const Options& options) : name_("gkfont" + std::to_string(++next_font)) {
  Args w{"font", "create", name_};
  append_options(w, options);
  callv(w);
}

Font::~Font() {
  if (!started()) return;
  try {
    callv({"font", "delete", name_});
  } catch (...) {
  }
}

void Font::configure(const Options& options) {
  Args w{"font", "configure", name_};
  append_options(w, options);
  callv(w);
}
std::string Font::actual(const std::string& option) const { return call("font", "actual", name_, "-" + option); }
std::string Font::cget(const std::string& option) const { return call("font", "configure", name_, "-" + option); }

std::vector<std::string> font_families() { return callv({"font", "families"}).strings(); }

// --- standard dialogs ------------------------------------------------------------------

namespace {
void add(Args& w, const char* opt, const std::string& v) {
  if (v.empty()) return;
  w.emplace_back(opt);
  w.emplace_back(v);
}

Args file_dialog_words(const char* cmd, const FileDialogOptions& o) {
  Args w{cmd};
  if (o.parent) add(w, "-parent", o.parent->path());
  add(w, "-title", o.title);
  add(w, "-initialdir", o.initialdir);
  add(w, "-initialfile", o.initialfile);
  add(w, "-defaultextension", o.defaultextension);
  if (!o.filetypes.empty()) {
    std::vector<Arg> types;
    for (auto& t : o.filetypes) {
      std::vector<Arg> pats(t.patterns.begin(), t.patterns.end());
      types.push_back(Arg::list({t.label, Arg::list(pats)}));
    }
    w.emplace_back("-filetypes");
    w.push_back(Arg::list(types));
  }
  return w;
}
}  // namespace

std::vector<FileType> with_capitals(std::vector<FileType> types) {
  for (auto& t : types) {
    std::vector<std::string> patterns;
    for (const auto& p : t.patterns) {
      patterns.push_back(p);
      std::string upper = p;
      for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (upper != p && std::find(t.patterns.begin(), t.patterns.end(), upper) == t.patterns.end())
        patterns.push_back(std::move(upper));
    }
    t.patterns = std::move(patterns);
  }
  return types;
}

std::vector<FileType> any_letter_case(std::vector<FileType> types) {
  for (auto& t : types)
    for (auto& p : t.patterns) {
      std::string out;
      bool inBracket = false;
      for (size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        const bool lowerCase = c >= 'a' && c <= 'z', upperCase = c >= 'A' && c <= 'Z';
        if (c == '\\' && i + 1 < p.size()) {
          out += p.substr(i, 2);
          ++i;
        } else if (inBracket || !(lowerCase || upperCase)) {
          if (c == '[') inBracket = true;
          else if (c == ']') inBracket = false;
          out += c;
        } else {
          const char small = lowerCase ? c : static_cast<char>(c - 'A' + 'a');
          out += {'[', small, static_cast<char>(small - 'a' + 'A'), ']'};
        }
      }
      p = std::move(out);
    }
  return types;
}

std::string get_open_file(const FileDialogOptions& o) { return callv(file_dialog_words("tk_getOpenFile", o)).str(); }
std::string get_save_file(const FileDialogOptions& o) { return callv(file_dialog_words("tk_getSaveFile", o)).str(); }

std::string choose_directory(const DirectoryDialogOptions& o) {
  Args w{"tk_chooseDirectory"};
  if (o.parent) add(w, "-parent", o.parent->path());
  add(w, "-title", o.title);
  add(w, "-initialdir", o.initialdir);
  if (o.mustexist) {
    w.emplace_back("-mustexist");
    w.emplace_back(1);
  }
  return callv(w).str();
}

std::string message_box(const MessageBoxOptions& o) {
  Args w{"tk_messageBox"};
  if (o.parent) add(w, "-parent", o.parent->path());
  add(w, "-title", o.title);
  add(w, "-message", o.message);
  add(w, "-detail", o.detail);
  add(w, "-icon", o.icon);
  add(w, "-type", o.type);
  add(w, "-default", o.default_);
  return callv(w).str();
}

}  // namespace tk
