// The shared settings of the program: module flags and constants, the
// application defaults, the current project `prj` with its groups `qr` and
// `qri`, the working state `ws`, and the links to the current design document
// and the main window. Every module reads these at each use: new_project()
// and load() replace `prj` as a whole, so never keep a reference to it or to
// one of its groups.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tools/dotdict.h"
#include "tools/errors.h"
#include "tools/value.h"

namespace logolayer {
class Overlay;
}
namespace backdrop {
class BackdropItem;
}

namespace appconf {

using tools::DotDict;
using tools::DotDictPtr;
using tools::Map;
using tools::Value;

// A project file that needs a newer program.
class ExceptionAppconfMinVersion : public tools::MyException {
 public:
  ExceptionAppconfMinVersion() = default;
  std::string class_name() const override { return "ExceptionAppconfMinVersion"; }
};

// --- module flags -----------------------------------------------------------
bool& debug();             // the same switch as tools::debug_switch()
std::string& mode();       // "easy" or "expert"
std::string& appFolder();  // base folder of the resource files
inline std::string& baseDir() { return appFolder(); }

// --- constants --------------------------------------------------------------
inline constexpr int PAINT_BLACK = 0;
inline constexpr int PAINT_WHITE = 255;
inline constexpr int PAINT_GREY = 128;
inline const std::string KEY_OVERLAY_FILENAME = "imOlFilename";
inline const std::string KEY_FOREGROUND_FILENAME = "imFgFilename";
inline const std::string KEY_BACKGROUND_FILENAME = "imBgFilename";
inline constexpr int MAX_CODE_SIZE_PIXELS = 2500;
inline constexpr int MAX_SIZE_PIXELS = MAX_CODE_SIZE_PIXELS;
inline constexpr int MASK_CHOICE_OPT_B = 10;
inline constexpr int MASK_CHOICE_OPT_A = 9;
inline constexpr int MASK_CHOICE_AUTO = -1;
inline constexpr int MASK_OPT_B = MASK_CHOICE_OPT_B;
inline constexpr int MASK_OPT_A = MASK_CHOICE_OPT_A;
inline constexpr int MASK_SETTING_AUTO = MASK_CHOICE_AUTO;

// The web address of the default content.
inline const std::string DEFAULT_ADDRESS_HOST = "www.Glyphora.app";

// --- containers -------------------------------------------------------------
DotDict& colors();    // locked: cursorOutline, secondary
DotDict& defaults();  // locked: defaultZoom, threshold, fuzzy
DotDict& prj();       // the current project, top level locked
DotDictPtr prj_ptr();
DotDict& qr();        // prj().attr("qr"), looked up at each call
DotDict& qri();       // prj().attr("qri"), looked up at each call
const Map& defaultPrjDict();
DotDict& defaultPrjSettings();
// The map the last load() read (with appconfMinVersion added); empty before.
const Map& loadedPrjDict();

// --- working state ----------------------------------------------------------
struct WorkState {
  std::shared_ptr<logolayer::Overlay> overlay;
  std::shared_ptr<backdrop::BackdropItem> backdropFg;
  std::shared_ptr<backdrop::BackdropItem> backdropBg;
};
WorkState& ws();

// --- links set by other parts of the program --------------------------------
// Base of the design document and of the main window object. The libraries
// below them reach them through interfaces of their own (dynamic_cast).
class DocumentBase {
 public:
  virtual ~DocumentBase() = default;
};
class GuiMainBase {
 public:
  virtual ~GuiMainBase() = default;
};
DocumentBase*& qrI();  // not owned; the design document registers itself
GuiMainBase*& guiMain();  // not owned; null when no GUI runs
// Set (to 1) only when appconf runs as a program by itself.
std::optional<int>& standalone();

// --- the picture layers, used by load() -------------------------------------
// backdrop and logolayer stand above appconf; they register these at start-up
// (backdrop::install(), logolayer::install()). load() fails before changing
// anything when they are missing.
struct LayerHooks {
  std::function<void(const Value& picture)> set_foreground;
  std::function<void(const Value& picture)> set_background;
  // Builds the overlay layer from a picture or none (writes pilImRgbaOl and
  // overlayBgCol of prj.qri) and returns it.
  std::function<std::shared_ptr<logolayer::Overlay>(const Value& picture)> make_overlay;
};
void register_backdrop_hooks(std::function<void(const Value&)> set_foreground,
                             std::function<void(const Value&)> set_background);
void register_overlay_hook(std::function<std::shared_ptr<logolayer::Overlay>(const Value&)> make_overlay);
const LayerHooks& layer_hooks();

// --- the project store (file format), replaceable for tests -----------------
struct ProjectStore {
  std::function<Map(const std::string& filename)> load;
  std::function<void(const Map& data, const std::string& filename)> save;
  std::function<tools::Bytes(const imaging::PicturePtr& picture)> encode_picture;
  std::function<imaging::PicturePtr(const tools::Bytes& bytes)> decode_picture;
};
ProjectStore& store();  // the JSON+PNG store by default

// The project the start-up builds, for the given user level (its default
// content depends on it). Unlocked, groups attached.
DotDictPtr initial_project_for(const std::string& mode);

// --- project operations -----------------------------------------------------
Map to_dict(const DotDict& d);
Map to_dict(const Map& d);
DotDictPtr to_dotdict(const Map& d);
Map& _merge(Map& d, const Map& u);
Map update(const Map& d, const Map& u);

// A fresh project with the default settings (called `new_project` because
// `new` is a keyword).
void new_project();
void migrate();
void load(const std::string& filename);
void save(const std::string& filename);

}  // namespace appconf
