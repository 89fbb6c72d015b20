#include "appconf/appconf.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "prjstore/prjstore.h"
#include "tools/debug.h"
#include "tools/text.h"

#ifndef GLY_RESOURCE_DIR
#define GLY_RESOURCE_DIR "/usr/share/glyphora"
#endif

namespace appconf {

namespace {

std::string home_folder() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// Everything the module's start-up creates, in the order it creates it.
struct State {
  std::string mode = "easy";
  std::string appFolder = GLY_RESOURCE_DIR;
  DotDictPtr colors;
  DotDictPtr defaults;
  DotDictPtr prj;
  Map defaultPrjDict;
  DotDictPtr defaultPrjSettings;
  Map loadedPrjDict;
  WorkState ws;
  DocumentBase* qrI = nullptr;
  GuiMainBase* guiMain = nullptr;
  std::optional<int> standalone;
  LayerHooks hooks;
  ProjectStore store;

  State() {
    store.load = [](const std::string& f) { return prjstore::load(f); };
    store.save = [](const Map& d, const std::string& f) { prjstore::save(d, f); };
    store.encode_picture = [](const imaging::PicturePtr& p) { return prjstore::encode_picture(p); };
    store.decode_picture = [](const tools::Bytes& b) { return prjstore::decode_picture(b); };

    colors = DotDict::create();
    colors->set_attr("cursorOutline", "#4040FF");
    colors->set_attr("secondary", "#707099");
    colors->lock();

    defaults = DotDict::create();
    defaults->set_attr("defaultZoom", 0.5);
    defaults->set_attr("threshold", 153);
    defaults->set_attr("fuzzy", 53);
    defaults->lock();

    prj = initial_project_for(mode);
    prj->lock();
  }
};

}  // namespace

DotDictPtr initial_project_for(const std::string& mode) {
    auto p = DotDict::create();
    p->set_attr("appconfVersion", 3);
    p->set_attr("appconfMinVersion", 0);
    p->set_attr("path", GLY_RESOURCE_DIR);
    auto q = DotDict::create();
    // Groups are written by name while prj is unlocked, which attaches them.
    p->set_attr("qr", q);
    q->set_attr("version", 5);
    q->set_attr("ecl", 2);
    q->set_attr("borderOffsetModules", 2);
    q->set_attr("moduleSizePixels", 12);
    q->set_attr("dpi", 300);
    q->set_attr("maskPattern", MASK_CHOICE_OPT_A);
    p->set_attr("escapeSymbol", "|");
    auto i = DotDict::create();
    p->set_attr("qri", i);
    i->set_attr("shrinkMod", 0);
    i->set_attr("bevelMod", 0);
    i->set_attr("bevelAll", 0);
    i->set_attr("roundAllFSize", 5);
    i->set_attr("antiAlias", 0);
    i->set_attr("modifyTargetMarkers", 1);
    i->set_attr("drawMg", 1);
    i->set_attr("defaultZoom", 0.25);
    i->set_attr("centerShrinkFactor", 8);
    i->set_attr("moduleThresholdBiasPercent", 0);
    i->set_attr("hideBytes", 0);
    std::string esc = p->attr("escapeSymbol").as_text();
    if (mode == "easy") {
      i->set_attr("dataSymString", "https://" + DEFAULT_ADDRESS_HOST);
    } else {
      std::string upper = "HTTPS://" + DEFAULT_ADDRESS_HOST + "/";
      for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      i->set_attr("dataSymString", esc + "A" + upper);
    }
    i->set_attr("pilImRgbaOl", Value());
    i->set_attr("overlaySizeX", 100);
    i->set_attr("typeFq", "light");
    i->set_attr("maximizeFq", 1);
    i->set_attr("overlayPosX", 0);
    i->set_attr("overlayPosY", 0);
    i->set_attr("overlayAA", true);
    i->set_attr("overlayBgCol", Value());
    i->set_attr("overlayBgTrans", Value());
    i->set_attr("overlayOutlineAmount", 0);
    i->set_attr("overlayOutlineColor", "auto");
    i->set_attr("npImMg", Value());
    i->set_attr("pilImFg", Value());
    i->set_attr("pilImBg", Value());
    i->set_attr("imOlFilename", Value());
    i->set_attr("imFgFilename", Value());
    i->set_attr("imBgFilename", Value());
    i->set_attr("forceQBlack", Value());
    i->set_attr("forceQWhite", Value());
    int64_t ms = q->attr("moduleSizePixels").as_int();
    i->set_attr("paintCursorShape", tools::Tuple{ms, ms});
    i->set_attr("paintCol1", PAINT_BLACK);
    i->set_attr("paintCol3", PAINT_WHITE);
    i->set_attr("paintColX", PAINT_GREY);
    return p;
}

namespace {

State& state();

// Runs the rest of the start-up once the state object exists, so that the
// operations below can reach it.
State& started() {
  static bool done = false;
  State& s = state();
  if (!done) {
    done = true;
    s.defaultPrjDict = update(Map{}, to_dict(*s.prj));
    s.defaultPrjSettings = to_dotdict(s.defaultPrjDict);
    s.ws = WorkState{};
    new_project();
    s.qrI = nullptr;
  }
  return s;
}

State& state() {
  static State s;
  return s;
}

const char* const kPictureKeys[] = {"pilImFg", "pilImBg", "pilImRgbaOl"};

bool is_picture_key(const std::string& k) {
  for (auto* p : kPictureKeys)
    if (k == p) return true;
  return false;
}

// Whether a value read from a file may stand where the default stands.
bool kind_fits(const Value& dflt, const Value& v, const std::string& key) {
  using tools::Kind;
  if (is_picture_key(key)) return v.is_none() || v.is(Kind::Bytes) || v.is(Kind::Picture);
  switch (dflt.kind()) {
    case Kind::None: return true;
    case Kind::Bool:
    case Kind::Int: return v.is(Kind::Int) || v.is(Kind::Bool);
    case Kind::Real: return v.is_number();
    case Kind::Map:
    case Kind::DotDict: return v.is_mapping();
    default: return v.kind() == dflt.kind();
  }
}

void check_kinds(const Map& dflt, const Map& got, const std::string& prefix) {
  for (auto& [k, dv] : dflt) {
    auto it = got.find(k);
    if (it == got.end()) continue;
    const Value& v = it->second;
    std::string name = prefix.empty() ? k : prefix + "." + k;
    if (!kind_fits(dv, v, k))
      throw tools::MyException("The project file holds a value of the wrong kind for the setting \"" + name +
                               "\" (" + v.kind_name() + " instead of " + dv.kind_name() + ").");
    if (dv.is(tools::Kind::Map) && v.is(tools::Kind::Map)) check_kinds(dv.as_map(), v.as_map(), name);
  }
}

// The numeric settings a file may set: each range is what the program itself
// can store there, so that every project save() writes loads again, while
// the values beyond it, which no control or rescaling makes, are refused
// (they made loops run for minutes, pictures of terabytes or int arithmetic
// overflow further on).
struct Range {
  const char* group;  // "" for the top level
  const char* key;
  int64_t lo, hi;
};
constexpr int64_t kNoLowerBound = INT64_MIN;  // migrate() mends every value below -1

// What the controls offer, in expert mode (easy mode offers less).
constexpr Range kVersionCombo{"", "", 1, 40};      // content pane "Code size [version]"
constexpr Range kModuleSizeCombo{"", "", 1, 99};   // content pane "Module size [px]"
constexpr Range kFilterSpin{"", "", 0, 9};         // content pane "Filter", stored as 2 x value + 3
constexpr Range kOverlaySizeSpin{"", "", 0, 5000};       // design options "Size X"
constexpr Range kOverlayOutlineSpin{"", "", 0, 99};      // design options "Outline"
constexpr Range kOverlayPosSpin{"", "", -99999, 99999};  // design options "X-pos", "Y-pos"

// The content pane scales the overlay's size, outline and position with the
// code's edge length in pixels whenever a transfer changes the version or
// the module size, starting from the values the design options pane has just
// written (within its spinboxes). Every selection in those combo boxes
// transfers at once, so one transfer changes one of them: by the module size
// at most 99 / 1, by the version less (177 / 21 modules even without border).
constexpr int64_t kRescaleMax = kModuleSizeCombo.hi / kModuleSizeCombo.lo;
static_assert((4 * kVersionCombo.hi + 17) < kRescaleMax * (4 * kVersionCombo.lo + 17));
// The size scales from its kept unrounded value, which stays below the
// spinbox's top + 1; a negative size marks a hidden overlay of that
// magnitude. Maximizing tries sizes up to four times the code's edge length.
constexpr int64_t kOverlaySizeMax = (kOverlaySizeSpin.hi + 1) * kRescaleMax - 1;
static_assert(4 * (4 * kVersionCombo.hi + 17) * kModuleSizeCombo.hi <= kOverlaySizeMax);
// Outline and position scale from the stored integers.
constexpr int64_t kOverlayOutlineMax = kOverlayOutlineSpin.hi * kRescaleMax;
constexpr int64_t kOverlayPosMax = kOverlayPosSpin.hi * kRescaleMax;

const Range kRanges[] = {
    {"qr", "version", kVersionCombo.lo, kVersionCombo.hi},
    {"qr", "ecl", 0, 3},  // the four levels
    // No control; the largest code picture bounds it.
    {"qr", "borderOffsetModules", 0, MAX_CODE_SIZE_PIXELS},
    {"qr", "moduleSizePixels", kModuleSizeCombo.lo, kModuleSizeCombo.hi},
    {"qr", "dpi", 1, 100000},  // the pane takes 10 ... 3000; other values do no harm
    {"qr", "maskPattern", kNoLowerBound, MASK_CHOICE_OPT_B},
    // The content pane's spinboxes.
    {"qri", "shrinkMod", 0, 99},
    {"qri", "bevelMod", 0, 99},
    {"qri", "bevelAll", -10, 10},
    // Projects saved by earlier versions may hold the sizes 0 ... 2, which
    // the renderer takes (0 and 1 only threshold).
    {"qri", "roundAllFSize", 0, 2 * kFilterSpin.hi + 3},
    {"qri", "antiAlias", 0, 99},
    {"qri", "drawMg", 0, 2},  // the three entries of its combo box
    {"qri", "centerShrinkFactor", 0, 20},
    {"qri", "moduleThresholdBiasPercent", -30, 30},
    {"qri", "hideBytes", 0, 9999},
    // The design options pane's spinboxes and the rescaling.
    {"qri", "overlaySizeX", -kOverlaySizeMax, kOverlaySizeMax},
    {"qri", "overlayPosX", -kOverlayPosMax, kOverlayPosMax},
    {"qri", "overlayPosY", -kOverlayPosMax, kOverlayPosMax},
    {"qri", "overlayOutlineAmount", kOverlayOutlineSpin.lo, kOverlayOutlineMax},
};

// Runs after check_kinds, so every value checked here is an integer or a flag.
void check_ranges(const Map& merged) {
  for (const Range& r : kRanges) {
    const Map* m = &merged;
    if (*r.group) {
      auto g = merged.find(r.group);
      if (g == merged.end() || !g->second.is(tools::Kind::Map)) continue;
      m = &g->second.as_map();
    }
    auto it = m->find(r.key);
    if (it == m->end() || !it->second.is_number()) continue;
    int64_t v = it->second.as_int();
    if (v >= r.lo && v <= r.hi) continue;
    std::string name = *r.group ? std::string(r.group) + "." + r.key : r.key;
    std::string range = r.lo == kNoLowerBound ? "at most " + std::to_string(r.hi)
                                              : std::to_string(r.lo) + " to " + std::to_string(r.hi);
    throw tools::MyException("The project file holds the value " + std::to_string(v) + " for the setting \"" +
                             name + "\", outside its range (" + range + ").");
  }
}

void migrate_in(DotDict& p, const DotDict& current) {
  if (p.attr("appconfVersion").as_int() <= 1) {
    DotDict& qri = *p.attr("qri").as_dotdict();
    std::string s = qri.attr("dataSymString").as_text();
    const std::string& esc = p.attr("escapeSymbol").as_text();
    std::string out;
    for (char c : s) {
      if (c == '~') out += esc;
      else out += c;
    }
    qri.set_attr("dataSymString", out);
  }
  p.set_attr("appconfVersion", current.attr("appconfVersion"));
  p.set_attr("appconfMinVersion", current.attr("appconfMinVersion"));
  DotDict& qr = *p.attr("qr").as_dotdict();
  if (qr.attr("maskPattern").as_int() < -1) qr.set_attr("maskPattern", MASK_CHOICE_OPT_A);
}

}  // namespace

bool& debug() { return tools::debug_switch(); }
std::string& mode() { return state().mode; }
std::string& appFolder() { return state().appFolder; }

DotDict& colors() { return *started().colors; }
DotDict& defaults() { return *started().defaults; }
DotDict& prj() { return *started().prj; }
DotDictPtr prj_ptr() { return started().prj; }
DotDict& qr() { return *prj().attr("qr").as_dotdict(); }
DotDict& qri() { return *prj().attr("qri").as_dotdict(); }
const Map& defaultPrjDict() { return started().defaultPrjDict; }
DotDict& defaultPrjSettings() { return *started().defaultPrjSettings; }
const Map& loadedPrjDict() { return started().loadedPrjDict; }
WorkState& ws() { return started().ws; }
DocumentBase*& qrI() { return started().qrI; }
GuiMainBase*& guiMain() { return started().guiMain; }
std::optional<int>& standalone() { return started().standalone; }

void register_backdrop_hooks(std::function<void(const Value&)> set_foreground,
                             std::function<void(const Value&)> set_background) {
  state().hooks.set_foreground = std::move(set_foreground);
  state().hooks.set_background = std::move(set_background);
}
void register_overlay_hook(std::function<std::shared_ptr<logolayer::Overlay>(const Value&)> make_overlay) {
  state().hooks.make_overlay = std::move(make_overlay);
}
const LayerHooks& layer_hooks() { return state().hooks; }
ProjectStore& store() { return state().store; }

Map to_dict(const Map& d) {
  Map out;
  for (auto& [k, v] : d) {
    if (v.is(tools::Kind::Map)) out[k] = to_dict(v.as_map());
    else if (v.is(tools::Kind::DotDict)) out[k] = to_dict(*v.as_dotdict());
    else out[k] = v;  // pictures and arrays are immutable once shared
  }
  return out;
}

Map to_dict(const DotDict& d) {
  Map out;
  for (auto& [k, v] : d.items()) {
    if (v.is(tools::Kind::Map)) out[k] = to_dict(v.as_map());
    else if (v.is(tools::Kind::DotDict)) out[k] = to_dict(*v.as_dotdict());
    else out[k] = v;
  }
  return out;
}

DotDictPtr to_dotdict(const Map& d) {
  auto out = DotDict::create();
  for (auto& [k, v] : d) {
    if (v.is(tools::Kind::Map)) out->set_item(k, to_dotdict(v.as_map()));
    else out->set_item(k, v);
  }
  return out;
}

Map& _merge(Map& d, const Map& u) {
  for (auto& [k, v] : u) {
    if (v.is_mapping()) {
      Map src = v.is(tools::Kind::Map) ? v.as_map() : to_dict(*v.as_dotdict());
      auto it = d.find(k);
      Map target;
      if (it != d.end()) {
        if (it->second.is(tools::Kind::Map)) target = it->second.as_map();
        else if (it->second.is(tools::Kind::DotDict)) target = to_dict(*it->second.as_dotdict());
        else if (!src.empty())
          throw tools::TypeError("cannot merge a map into the setting \"" + k + "\", which is " +
                                 it->second.kind_name());
        else continue;  // an empty map leaves the value
      }
      _merge(target, src);
      d[k] = std::move(target);
    } else {
      d[k] = v;
    }
  }
  return d;
}

Map update(const Map& d, const Map& u) {
  Map r;
  _merge(r, d);
  return _merge(r, u);
}

void new_project() {
  State& s = started();
  s.prj = to_dotdict(update(Map{}, s.defaultPrjDict));
  s.prj->lock();
  s.prj->set_attr("path", home_folder());
  s.ws.overlay = nullptr;
  s.ws.backdropFg = nullptr;
  s.ws.backdropBg = nullptr;
}

void migrate() { migrate_in(prj(), defaultPrjSettings()); }

void load(const std::string& filename) {
  State& s = started();
  const LayerHooks& hooks = s.hooks;
  if (!hooks.set_foreground || !hooks.set_background || !hooks.make_overlay)
    throw tools::MyException("appconf.load: the picture layers are not installed.");

  // Everything is read, merged, checked and decoded into temporaries; the
  // current project changes only when all of it succeeded.
  Map loaded = s.store.load(filename);
  if (!loaded.count("appconfMinVersion")) loaded["appconfMinVersion"] = 0;
  const Value& minVersion = loaded["appconfMinVersion"];
  if (!minVersion.is(tools::Kind::Int) && !minVersion.is(tools::Kind::Bool))
    throw tools::MyException("The project file holds a value of the wrong kind for the setting \"appconfMinVersion\".");
  if (minVersion.as_int() > s.defaultPrjDict.at("appconfVersion").as_int()) throw ExceptionAppconfMinVersion();

  Map merged = update(s.defaultPrjDict, loaded);
  check_kinds(s.defaultPrjDict, merged, "");
  check_ranges(merged);
  if (const std::string& esc = merged["escapeSymbol"].as_text(); !tools::is_valid_escape_symbol(esc))
    throw tools::MyException("The project file holds \"" + esc + "\" for the setting \"escapeSymbol\": the escape symbol "
                             "must be a single ASCII character other than the format letters 0, A, b and T.");
  Map& qriMap = merged["qri"].as_map();
  for (auto* key : kPictureKeys) {
    Value& v = qriMap[key];
    if (v.is(tools::Kind::Bytes)) v = v.as_bytes().data.empty() ? Value() : Value(s.store.decode_picture(v.as_bytes()));
  }
  DotDictPtr fresh = to_dotdict(merged);
  migrate_in(*fresh, *s.defaultPrjSettings);

  // The layers write into the current project and ws: install the new
  // project first and put the old one back if a layer fails.
  DotDictPtr oldPrj = s.prj;
  WorkState oldWs = s.ws;
  s.prj = fresh;
  try {
    DotDict& qri = *fresh->attr("qri").as_dotdict();
    hooks.set_foreground(qri.attr("pilImFg"));
    hooks.set_background(qri.attr("pilImBg"));
    s.ws.overlay = hooks.make_overlay(qri.attr("pilImRgbaOl"));
  } catch (...) {
    s.prj = oldPrj;
    s.ws = oldWs;
    throw;
  }
  fresh->lock();
  s.loadedPrjDict = std::move(loaded);
}

void save(const std::string& filename) {
  State& s = started();
  Map data = to_dict(*s.prj);
  Map& qriMap = data["qri"].as_map();
  for (auto* key : kPictureKeys) {
    Value& v = qriMap[key];
    if (v.is(tools::Kind::Picture)) v = s.store.encode_picture(v.as_picture());
  }
  s.store.save(data, filename);
}

}  // namespace appconf
