/*
 * Reads picture files, prepares them as RGBA and shows them as thumbnails on a small canvas. A
 * click or a button leads through load() or reload() to load_file(), which reads the file and
 * passes it to set_im(); there the owner's callback decides which picture is kept, and display()
 * draws that one. The file name and the last folder are shared with the rest of the program
 * through the project settings. The owner's update function runs before the final display(), so
 * the thumbnail shows the state the owner leaves behind.
 */
#include "thumbstrip/thumbstrip.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "appconf/appconf.h"
#include "backdrop/backdrop.h"
#include "imaging/open.h"
#include "imaging/resize.h"
#include "rasterfile/rasterfile.h"
#include "tools/errors.h"

namespace thumbstrip {

namespace fs = std::filesystem;
namespace wk = widgetkit;

// --- plain rules -------------------------------------------------------------------------

std::pair<int, int> thumb_size(int w, int h, int box) {
  // A picture without area gets the full box, which also keeps the divisions below away from zero.
  if (w <= 0 || h <= 0) return {box, box};
  long long nw, nh;
  // The product is taken before the division and in a wider type, so no precision is lost and a
  // large side cannot overflow an int. For 101 x 50 the height is 50*50/101 = 24. A square takes
  // the second branch and fills the box.
  if (h > w) {
    nh = box;
    nw = static_cast<long long>(w) * box / h;
  } else {
    nw = box;
    nh = static_cast<long long>(h) * box / w;
  }
  // A picture more than box times wider than high would get no row at all.
  return {static_cast<int>(std::max(nw, 1LL)), static_cast<int>(std::max(nh, 1LL))};
}

namespace {
// In UTF-8 the bytes after the first one of a character have the top bits 10. 0xA4 masked with
// 0xC0 gives 0x80 and is such a byte, while 0xC3 gives 0xC0 and starts a character.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::string file_text(const std::optional<std::string>& name) {
  if (!name || name->empty()) return "-";
  const std::string& s = *name;
  // Positions where a character starts.
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size(); ++i)
    if (!is_continuation(static_cast<unsigned char>(s[i]))) starts.push_back(i);
  // The limit counts characters, not bytes. With 46 characters the cut is at starts[2], so two are
  // dropped and 44 stay; with the dots the line is 47 characters long. A 45-character name is
  // returned whole.
  if (starts.size() <= 45) return s;
  return "..." + s.substr(starts[starts.size() - 44]);
}

bool is_tiff_name(const std::string& name) { return name.ends_with(".tif") || name.ends_with(".tiff"); }

std::vector<tk::FileType> picture_file_types() {
  // Tk's dialog on X11 matches the patterns case-sensitively: "photo.JPG"
  // or "scan.tiff" must be listed to be seen. One name for all four kinds,
  // so that the dialog shows them all at once.
  return tk::with_capitals({{"all known", {".png"}},
                            {"all known", {".gif"}},
                            {"all known", {".tif", ".tiff"}},
                            {"all known", {".jpg", ".jpeg"}}});
}

PicturePtr prepare_picture(const imaging::Picture& picture, const std::optional<std::string>& background) {
  PicturePtr rgba = backdrop::to_rgba(picture);
  // A background word other than the two known ones counts as no background: the picture is
  // converted but its pixels keep their colours.
  if (!background || (*background != "light" && *background != "dark")) return rgba;
  const bool dark = *background == "dark";
  const uint8_t colour = dark ? 0 : 255;
  // The recolouring works on a copy, so the picture behind the shared pointer stays as it is.
  imaging::Picture out = *rgba;
  // A transparent part of a dark picture must show as dark, not as whatever
  // lies behind the code picture: it turns opaque black. A light picture
  // keeps its transparency (white is what shows through it when the code is
  // laid over white), so that an RGBA export can have a transparent ground.
  for (size_t i = 0; i + 3 < out.data.size(); i += 4)
    if (out.data[i + 3] == 0) {
      // Just an alpha of exactly 0 is recoloured. The pixel 10,20,30,0 becomes 255,255,255,0 for
      // light and 0,0,0,255 for dark, while 40,50,60,1 passes through unchanged.
      out.data[i] = out.data[i + 1] = out.data[i + 2] = colour;
      if (dark) out.data[i + 3] = 255;
    }
  return imaging::share(std::move(out));
}

namespace {
// The kind is read from the six signature bytes, so a GIF is found whatever its name. A file that
// can't be opened or is shorter than that answers false, and the image library then reports the
// error.
bool starts_as_gif(const std::string& filename) {
  std::ifstream f(filename, std::ios::binary);
  char head[6] = {};
  if (!f.read(head, 6)) return false;
  const std::string h(head, 6);
  return h == "GIF87a" || h == "GIF89a";
}
}  // namespace

imaging::Picture read_picture_file(const std::string& filename) {
  // The name test comes first, so a file ending in ".tif" goes to rasterfile whatever it contains.
  if (is_tiff_name(filename)) return rasterfile::load(filename);
  if (starts_as_gif(filename)) {
    // The image library reads no GIF; Tk's photo image does.
    auto photo = tk::Photo::from_file(filename);
    return photo->to_picture();
  }
  return imaging::open_picture(filename);
}

std::string reload_error_text(const std::exception& e, const std::string& filename) {
  auto* ex = dynamic_cast<const tools::Exception*>(&e);
  // An errnum other than 0 marks an error of the operating system. A damaged file that could be
  // opened carries 0 and shows its own message instead.
  if (ex && ex->errnum != 0) return "Path/File not found:\n" + filename;
  return wk::error_text(e);
}

std::string resource_path(const std::string& appDir, const std::string& icon) {
  fs::path p(appDir);
  std::string part;
  // The added '/' flushes the last part, which would otherwise stay in the buffer. Empty parts are
  // skipped, so a leading separator does no harm; appending "/gui" as it stands would make
  // std::filesystem drop appDir, because it is an absolute path.
  for (char c : icon + "/") {
    if (c == '/' || c == '\\') {
      if (!part.empty()) p /= part;
      part.clear();
    } else {
      part += c;
    }
  }
  return p.string();
}

namespace {
bool on_windows() { return tk::call("tk", "windowingsystem") == "win32"; }
std::string theme_color(const std::string& option, const std::string& fallback) {
  std::string c = tk::style::lookup(".", option);
  return c.empty() ? fallback : c;
}
}  // namespace

std::pair<std::string, std::string> ring_colors() {
  if (on_windows()) return {"SystemInactiveCaption", "SystemActiveCaption"};
  return {theme_color("-background", "#d9d9d9"), theme_color("-selectbackground", "#4a6984")};
}

std::string canvas_background() {
  // The empty text tells the constructor to leave the background option out altogether.
  if (on_windows()) return "";
  return theme_color("-background", "#d9d9d9");
}

// --- the widget -------------------------------------------------------------------------

ThumbStrip::OpenDialog& ThumbStrip::open_dialog() {
  // One function object serves all thumbnails, and the reference handed out lets a caller replace
  // it for the whole process.
  static OpenDialog fn = [](const tk::FileDialogOptions& o) { return tk::get_open_file(o); };
  return fn;
}

ThumbStrip::ThumbStrip(tk::Master master, ThumbStripArgs args, const tk::Options& options)
    : wk::Frame(master, options) {
  // The base recorded the implicit parent as it was when construction began.
  pFrame = prev_parent;
  path.reset();
  set_im_func = std::move(args.set_im_func);
  update_gui_func = std::move(args.update_gui_func);
  background = std::move(args.background);
  appconfStrFilename = std::move(args.appconfStrFilename);
  canItem.reset();
  icon = std::move(args.icon);
  height = 50;
  offset = 2;
  width = height;

  // The canvas sits in a frame of its own, and this frame carries the hover bindings. The ring
  // they recolour is the canvas's one-pixel highlight border.
  frameCan = tk::make<wk::Frame>(this, tk::Options{{"borderwidth", 0}});
  wk::gri(frameCan, {{"rowspan", 30}, {"padx", tk::pair(2, 0)}, {"pady", 0}});
  tk::Options canOpts{{"borderwidth", 0},
                      {"highlightthickness", 1},
                      {"width", width + offset},
                      {"height", height + offset}};
  if (std::string bg = canvas_background(); !bg.empty()) canOpts.emplace_back("background", bg);
  can = tk::make<tk::Canvas>(frameCan, canOpts);
  wk::gri(can, {}, {.pad = 0});

  can->bind("<ButtonRelease-1>", [this](const tk::Event&) {
    load();
    return tk::Result::Continue;
  });
  frameCan->bind("<Enter>", [this](const tk::Event&) {
    enter_event();
    return tk::Result::Continue;
  });
  frameCan->bind("<Leave>", [this](const tk::Event&) {
    leave_event();
    return tk::Result::Continue;
  });

  // The caption is the one argument that was not moved out above, so it can still be read here and
  // for the label.
  title = "Open file: " + args.labelText;

  labelName = tk::make<wk::Label>(this, tk::Options{{"text", args.labelText}});
  wk::gri(labelName, {{"column", "plus10"}}, {.pad = 0});
  // Column 20 holds the caption. Its least width is the value fit_text_column() later raises or
  // lowers, so both must name the same column.
  grid_columnconfigure(20, {{"minsize", kTextColumnLeast}});
  buttonReload = tk::make<wk::Button>(this, tk::Options{{"text", "Reload"}, {"command", command([this](const tk::Words&) { reload(); })}});
  wk::gri(buttonReload, {{"column", "plus10"}}, {.pad = 0});
  buttonClear = tk::make<wk::Button>(this, tk::Options{{"text", "Clear"}, {"command", command([this](const tk::Words&) { clear(); })}});
  wk::gri(buttonClear, {{"column", "plus10"}}, {.pad = 0});
  labelInfoSize = tk::make<wk::LabelInfo>(
      this, wk::LabelInfoArgs{.labelText = "Size:", .infoText = "-", .suffix = "[pixels]"});
  // The span carries the line from the caption's column across those of the two buttons.
  wk::gri(labelInfoSize, {{"row", "plus10"}, {"column", 20}, {"columnspan", 40}}, {.pad = 0});
  labelInfoFile = tk::make<wk::LabelInfo>(this, wk::LabelInfoArgs{.labelText = "File:", .infoText = "-"});
  wk::gri(labelInfoFile, {{"row", "plus10"}, {"column", 20}, {"columnspan", 40}}, {.pad = 0});

  // Placing frameCan made it the implicit parent: the owner's next widgets
  // go where they went before.
  wk::set_pFrame(pFrame);
  loading = false;

  tkImEmpty = tk::Photo::from_picture(imaging::open_picture(resource_path(appconf::appFolder(), icon)));
  // The ring starts in its idle colour by the same route as when the pointer leaves. Nothing is
  // drawn yet; the canvas stays empty until display() is called.
  leave_event();
}

// A key the settings do not hold and a value of none both mean no name. A value of another kind
// than text is returned in its printed form.
std::optional<std::string> ThumbStrip::stored_filename() const {
  if (!appconfStrFilename) return ownFilename;
  const auto& qri = appconf::qri();
  if (!qri.has_key(*appconfStrFilename)) return std::nullopt;
  const tools::Value& v = qri.attr(*appconfStrFilename);
  if (v.is_none()) return std::nullopt;
  if (v.is(tools::Kind::Text)) return v.as_text();
  return v.str();
}

void ThumbStrip::set_im(const PicturePtr& picture, const std::optional<std::string>& filename, bool show) {
  PicturePtr prepared;
  if (picture) prepared = prepare_picture(*picture, background);
  // The callback also runs with a null pointer, which is how the owner learns of a cleared
  // picture. What it returns is kept, and that need not be the picture it was given.
  pilIm = set_im_func ? set_im_func(prepared) : prepared;
  // Without a name the stored one stays, so Reload still finds the file after Clear.
  if (filename && !filename->empty()) {
    // A thumbnail without a setting name keeps the name itself: the locked
    // settings refuse a key they do not hold.
    if (appconfStrFilename)
      appconf::qri().set_attr(*appconfStrFilename, *filename);
    else
      ownFilename = *filename;
  }
  if (show) display();
}

void ThumbStrip::display() {
  // Two states lead here: no set_im() so far, and a set_im() that ended with a null picture. Both
  // show the placeholder and dashes, even when a file name is still stored.
  if (!pilIm || !*pilIm) {
    tkIm = tkImEmpty;
    // The old item goes before the new one is made, so the canvas never collects images on top of
    // each other.
    if (canItem) can->delete_(*canItem);
    canItem = can->create("image", {double(offset), double(offset)},
                          {{"anchor", "nw"}, {"image", tkIm->name()}});
    labelInfoSize->set("-");
    labelInfoFile->set("-");
    return;
  }
  const imaging::Picture& pic = **pilIm;
  labelInfoSize->set(std::to_string(pic.width) + " x " + std::to_string(pic.height));
  labelInfoFile->set(file_text(stored_filename()));
  auto [w, h] = thumb_size(pic.width, pic.height, width);
  pilImThumb = imaging::share(imaging::resize_extent(pic, w, h, imaging::BILINEAR));
  tkIm = tk::Photo::from_picture(*pilImThumb);
  // The image is placed by its centre: 50/2 + 2 = 27 in both directions. A 50 x 25 thumbnail thus
  // gets equal margins above and below.
  const int cx = width / 2 + offset, cy = height / 2 + offset;
  if (canItem) can->delete_(*canItem);
  canItem = can->create("image", {double(cx), double(cy)}, {{"anchor", "center"}, {"image", tkIm->name()}});
}

void ThumbStrip::clear() {
  // No file name is passed on, so the stored one survives. The second display() below picks up a
  // picture the owner may have changed in its update function.
  set_im(nullptr, std::nullopt, true);
  if (update_gui_func) update_gui_func();
  display();
}

void ThumbStrip::load_file(const std::string& filename) {
  if (filename.empty()) return;
  // Reading comes before any change: if it throws, the picture, the stored name and the folder
  // remain as they were. The redraw is left to the callers, which first run the owner's update
  // function.
  imaging::Picture picture = read_picture_file(filename);
  set_im(imaging::share(std::move(picture)), filename, false);
  // The folder is made absolute, so it stays valid for the next dialog even when the name given
  // was relative.
  const std::string folder = fs::absolute(fs::path(filename)).parent_path().string();
  path = folder;
  appconf::prj().set_attr("path", folder);
}

void ThumbStrip::load() {
  // While the dialog is open it handles events itself, and a further click on the box could call
  // load() again. The flag turns such a call away, and the guard object below lowers it on every
  // way out, including a cancelled dialog and an exception.
  if (loading) return;
  loading = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{loading};
  tk::FileDialogOptions o;
  o.title = title;
  o.filetypes = picture_file_types();
  // The folder of this thumbnail's own last picture goes before the one kept in the project.
  if (path) {
    o.initialdir = *path;
  } else {
    const tools::Value& p = appconf::prj().attr("path");
    if (p.is(tools::Kind::Text)) o.initialdir = p.as_text();
  }
  if (wk::state().root.has()) o.parent = wk::state().root.get().get();
  const std::string name = open_dialog()(o);
  if (name.empty()) return;
  load_file(name);
  if (update_gui_func) update_gui_func();
  loading = false;
  display();
}

void ThumbStrip::reload() {
  const std::optional<std::string> name = stored_filename();
  // load() runs the update function and the redraw itself, so this path returns without repeating
  // them.
  if (!name || name->empty()) {
    load();
    return;
  }
  try {
    load_file(*name);
  } catch (const tools::IOError& e) {
    wk::error(reload_error_text(e, *name));
  }
  if (update_gui_func) update_gui_func();
  display();
}

void ThumbStrip::size_warn(bool warn) {
  // An empty colour gives the label back the colour of its style.
  labelInfoSize->label->configure({{"foreground", warn ? "red" : ""}});
}

void ThumbStrip::keep_size_line_clear() {
  // The line's frame is configured once the grid has given it the width its
  // new text asks for: its requested width is current then.
  labelInfoSize->bind("<Configure>", [this](const tk::Event&) {
    fit_text_column();
    return tk::Result::Continue;
  });
  // The binding answers later changes only, so the present text is fitted once right away.
  fit_text_column();
}

void ThumbStrip::fit_text_column() {
  // A few pixels apart, so that the text does not run into the neighbour.
  const int need = std::max(kTextColumnLeast, labelInfoSize->winfo_reqwidth() + kSizeLineGap);
  // Setting the column can cause another Configure event, and an unchanged width ends the chain
  // here. A requested width of 150 needs 156, while 120 would need 126 and is held at 135; a
  // shorter text lets the column shrink again.
  if (need == textColumn_) return;
  textColumn_ = need;
  grid_columnconfigure(20, {{"minsize", need}});
}

// The colours are looked up anew at each event, so a changed theme shows at the next pass of the
// pointer.
void ThumbStrip::enter_event() { can->configure({{"highlightbackground", ring_colors().second}}); }

void ThumbStrip::leave_event() { can->configure({{"highlightbackground", ring_colors().first}}); }

}  // namespace thumbstrip
