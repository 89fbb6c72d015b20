// The document core, the encoding bridge and the module index maps.
#include "codedoc/document.h"

#include <algorithm>
#include <set>

#include "tools/debug.h"
#include "tools/ids.h"
#include "tools/text.h"

namespace codedoc {

namespace {

// Rounds towards minus infinity, where plain division rounds towards zero: -5 by 8 gives quotient
// 0 with a remainder and differing signs, so the result is -1. calc_data_length relies on this
// when the data exceeds the capacity.
long long floor_div(long long a, long long b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int prj_int(tools::DotDict& d, const char* key) { return static_cast<int>(d.attr(key).as_int()); }

// The cached map, made anew by make() unless it was made for this version.
template <class Make>
const IndexMap& kept_for_version(std::optional<IndexMap>& map, std::optional<int>& madeFor,
                                 const std::optional<int>& version, Make make) {
  if (!madeFor || *madeFor != *version) {
    // madeFor changes only after make() has returned, so an exception leaves the old pair in place
    // and the next call tries again.
    map = make();
    madeFor = version;
  }
  return *map;
}

}  // namespace

bool in_code_errors(const std::exception& e) {
  return dynamic_cast<const ExceptionCodeTooLarge*>(&e) || dynamic_cast<const ScanCheckFailError*>(&e) ||
         dynamic_cast<const ScanCheckRecognitionFailError*>(&e) ||
         dynamic_cast<const ExceptionCodeLengthOverflow*>(&e) || dynamic_cast<const ExceptionWrongDataType*>(&e) ||
         dynamic_cast<const OverlayTooLargeError*>(&e) || dynamic_cast<const ExceptionMultipleCodesFound*>(&e);
}

std::optional<std::string> code_error_text(const std::exception& e) {
  if (dynamic_cast<const ExceptionCodeTooLarge*>(&e))
    return "Code too large (max:" + std::to_string(appconf::MAX_SIZE_PIXELS) + "px)";
  // The encoder raises these two without a message: their kind alone says nothing to a user.
  if (dynamic_cast<const ExceptionCodeLengthOverflow*>(&e)) return "Error: code length overflow";
  if (dynamic_cast<const ExceptionWrongDataType*>(&e)) return "Error: wrong datatype";
  // The kinds with a text of their own are handled above. An error outside the list gives no text,
  // so the caller can tell it from one about the code itself.
  if (!in_code_errors(e)) return std::nullopt;
  auto* ex = dynamic_cast<const tools::Exception*>(&e);
  if (!ex) return std::string(e.what());
  return ex->has_message() ? ex->class_name() + ": " + ex->message() : ex->class_name();
}

CodeDocument::CodeDocument(int version, int ecl, const FormatSet* formatSet)
    : fmt(formatSet ? *formatSet : unit_formats()) {
  appconf::qrI() = this;
  // A constructor that throws never runs the destructor, so the registration must be undone here.
  try {
    set_params(version, ecl);
  } catch (...) {
    appconf::qrI() = nullptr;  // no half-made document stays registered
    throw;
  }
}

CodeDocument::~CodeDocument() {
  // A document made later may have taken over the registration, and destroying this one must not
  // remove it.
  if (appconf::qrI() == this) appconf::qrI() = nullptr;
}

CodeDocument& q() {
  static CodeDocument* doc = [] {
    auto* d = new CodeDocument();  // lives as long as the program
    d->data_set("~AABC");
    return d;
  }();
  return *doc;
}

// --- core ------------------------------------------------------------------

void CodeDocument::set_params(int version, int ecl) {
  // With the same version and level the symbol is only emptied: the renderer, Q and the chosen
  // pattern stay. *qrEcl is read only once qrVersion is known to be set.
  const bool rebuild = !qr || !qrVersion || *qrVersion != version || *qrEcl != ecl;
  if (!rebuild) {
    qr->clear_data();
  } else {
    qr = std::make_shared<symbolcode::SymbolCode>(version, ecl);
    lastFormat = &fmt.formatByte;
    qrVersion = version;
    qrEcl = ecl;
    renderer = std::make_shared<coderender::CodeRenderer>(this);
    optPattern.reset();
    optPatternPoints.reset();
    lastPattern.reset();
    _imageQ.reset();
    Q.reset();
    ids = "None";
    // The masks are made once and survive later rebuilds, unlike the symbol and the renderer.
    // prep() below adapts them.
    if (!pinWhite_) {
      pinWhite_ = std::make_shared<pinmask::PinMask>(this, "forceQWhite");
      pinBlack_ = std::make_shared<pinmask::PinMask>(this, "forceQBlack");
      iForceQWhite = coderender::forced_mask(pinWhite_);
      iForceQBlack = coderender::forced_mask(pinBlack_);
    }
  }
  // The masks follow the symbol size and a project loaded meanwhile.
  pinWhite_->prep();
  pinBlack_->prep();
  if (rebuild) {
    forcePattern.reset();
    // opt_pattern moves a winning pattern to the front while maximizing. A rebuilt symbol starts
    // again from the plain order.
    patternOrder = {0, 1, 2, 3, 4, 5, 6, 7};
  }
}

void CodeDocument::data_set(const std::string& text) {
  // Checked before anything is assigned, so a rejected text leaves the previous data and its id
  // untouched.
  if (!tools::is_valid_utf8(text)) throw tools::UnicodeDecodeError("The data text is not valid UTF-8.");
  data = SymbolString(fmt, text);
  ids = tools::new_id();
}

const SymbolString& CodeDocument::data_or_fail() const {
  if (!data) throw tools::AttributeError("The design has no data text yet (data_set first).");
  return *data;
}

std::optional<LengthTriple> CodeDocument::lengths_get(bool gui) {
  // The cached result holds as long as ids is unchanged; data_set and make_q both renew it. The
  // gui flag is not part of the key, so a cached result is returned even while the worker runs.
  if (_lengthsGetResult && _lengthsGetIds && *_lengthsGetIds == ids) return _lengthsGetResult;
  SymbolString s = data_or_fail().copy();
  s.dummyfy();
  auto r = calc_data_length(s, gui);
  // A missing result is not cached, so the next call counts again.
  if (!r) return std::nullopt;
  _lengthsGetResult = r;
  _lengthsGetIds = ids;
  return r;
}

std::pair<int, int> CodeDocument::get_edge_length_modules() { return get_edge_length_modules(std::nullopt); }

std::pair<int, int> CodeDocument::get_edge_length_modules(std::optional<int> version) {
  // Version 1 has 21 modules a side and version 7 has 45. A version passed in is computed without
  // touching the current symbol.
  const int n = version ? 4 * *version + 17 : qr->get_edge_length_modules();
  const int b = prj_int(appconf::qr(), "borderOffsetModules");
  return {n, n + 2 * b};
}

int CodeDocument::get_module_size() { return prj_int(appconf::qr(), "moduleSizePixels"); }

std::pair<int, int> CodeDocument::get_size_pixels() {
  const int n = get_edge_length_modules().first;
  const int s = get_module_size();
  const int b = prj_int(appconf::qr(), "borderOffsetModules");
  // First the side without the border, then with it on both sides: 21 modules of 10 pixels with a
  // border of 4 give 210 and 290.
  return {n * s, n * s + 2 * b * s};
}

// Judges the side without the border, and a side of exactly MAX_SIZE_PIXELS already fails.
bool CodeDocument::is_size_ok() { return appconf::MAX_SIZE_PIXELS > get_size_pixels().first; }

std::vector<int> CodeDocument::get_alignment_pattern_positions() {
  auto p = symbolcode::SymbolUtil::get_pattern_position(*qrVersion);
  return std::vector<int>(p.begin(), p.end());
}

std::optional<std::pair<int, int>> CodeDocument::get_last_alignment_center() {
  auto p = get_alignment_pattern_positions();
  if (p.empty()) return std::nullopt;
  return std::pair{p.back(), p.back()};
}

// --- encoding --------------------------------------------------------------

void CodeDocument::install(const SymbolString& d) {
  qr->clear_data();
  for (const auto& block : d.blocks) {
    // Each block begins with a two-character header, the escape symbol and a format letter. A
    // block holding only its header gives an empty payload, and one with another header is
    // skipped. lastFormat ends up as the format of the last block added, which calc_data_length
    // uses to count the room left.
    const std::string head = block.substr(0, 2), payload = block.size() > 2 ? block.substr(2) : std::string();
    if (head == fmt.formatNumeric.seq) {
      qr->add_data_numeric(payload);
      lastFormat = &fmt.formatNumeric;
    } else if (head == fmt.formatAlphanumeric.seq) {
      qr->add_data_alpha(payload);
      lastFormat = &fmt.formatAlphanumeric;
    } else if (head == fmt.formatTerminated.seq) {
      qr->add_data_t(payload);
      lastFormat = &fmt.formatTerminated;
    } else if (head == fmt.formatByte.seq) {
      qr->add_data_8bit(payload);
      lastFormat = &fmt.formatByte;
    }
  }
}

std::optional<LengthTriple> CodeDocument::calc_data_length(const SymbolString& d, bool gui) {
  // Returns before install, which would replace the data in the shared symbol.
  if (gui && worker2_running()) return std::nullopt;
  install(d);
  const int capacity = qr->prepare_data_and_calc_length();
  const int used = qr->buff.getLengthInBits();
  long long free = capacity - used;
  long long characters = 0;
  // Fills the free bits with the largest groups first. In the numeric format 25 free bits take two
  // groups of 10 bits (6 digits) and one of 4 (1 digit), so 7 characters. With 5 bits too many,
  // floor_div gives -1 group of 10 bits, then one of 4 fits: -3 + 1 = -2. A negative count
  // therefore means the data is too long.
  for (auto [n, bits] : lastFormat->grouping) {
    const long long k = floor_div(free, bits);
    characters += k * n;
    free -= k * bits;
  }
  return LengthTriple{static_cast<int>(characters), used, capacity};
}

ModuleMatrixPtr CodeDocument::make_q(const MakeQOptions& o) {
  SymbolString d = data_or_fail().copy();
  d.dummyfy();
  int pattern = o.forcePattern ? *o.forcePattern : prj_int(appconf::qr(), "maskPattern");
  std::optional<PatternTrial> result;
  const bool optimised = pattern == appconf::MASK_OPT_A || pattern == appconf::MASK_OPT_B;
  // On success opt_pattern has already set Q, optPattern and optPatternPoints. Without a visible
  // overlay it returns nothing, and the automatic choice is used below.
  if (optimised) result = opt_pattern(d, o.maxi);
  if (!result) {
    if (optimised) pattern = appconf::MASK_SETTING_AUTO;
    install(d);
    ModuleMatrixPtr built = qr->make({.forcePattern = pattern, .generateErrorCorrection = 1});
    Q = built;
    optPattern = qr->optPattern;
    optPatternPoints = qr->optPatternPoints;
  }
  // Falls back to the requested pattern when the symbol reports no chosen one.
  lastPattern = optPattern ? optPattern : std::optional<int>(pattern);
  ids = tools::new_id();
  return Q;
}

SymbolString CodeDocument::_expand(const SymbolString& d) {
  SymbolString result = d.copy();
  SymbolString probe = result.copy();
  probe.dummyfy();
  // Without the gui flag calc_data_length always returns a value, so it can be dereferenced
  // directly.
  const int free = calc_data_length(probe)->characters;
  if (free <= 0) return result;
  if (!result.chr_in(fmt.chrWildMulti)) return result;
  auto widened = [&](int n) {
    SymbolString r = result.copy();
    std::string many;
    for (int i = 0; i < n; ++i) many += fmt.chrWildMulti;
    r.replace(fmt.chrWildMulti, many);
    return r;
  };
  // Tries growing widths for every multi wildcard at once, measuring with digits, which all
  // formats accept. An exact fit takes n, an overshoot the width before: if n = 2 leaves 3
  // characters and a single marker is present, n = 5 leaves 0 and is taken. The result holds
  // repeated markers, not the digits.
  for (int n = 2;; ++n) {
    SymbolString t = result.copy();
    t.replace(fmt.chrWildMulti, std::string(static_cast<size_t>(n), '3'));
    t.replace(fmt.chrWildSingle, "1");
    const int r = calc_data_length(t)->characters;
    if (r == 0) return widened(n);
    if (r < 0) return widened(n - 1);
  }
}

SymbolString CodeDocument::expanded_data() { return _expand(data_or_fail()); }

// --- index maps ------------------------------------------------------------

IndexMap CodeDocument::get_bit_index() {
  return kept_for_version(bitIndexQ, bitIndexQrVersion, qrVersion, [&] { return qr->get_bit_index(); });
}

IndexMap CodeDocument::get_byte_index() {
  return kept_for_version(byteIndexQ, byteIndexQrVersion, qrVersion, [&] { return qr->get_byte_index(); });
}

IndexMap CodeDocument::get_block_index() {
  // Unlike the bit and byte maps, this one is also renewed when the error correction level
  // changes.
  if (!blockIndexQ || blockIndexQrVersion != qrVersion || blockIndexQrEcl != qrEcl) {
    IndexMap m = qr->get_block_index();
    blockIndexQ = std::move(m);
    blockIndexQrVersion = qrVersion;
    blockIndexQrEcl = qrEcl;
    if (qr->byteIndex) {  // made on the way
      byteIndexQ = *qr->byteIndex;
      byteIndexQrVersion = qrVersion;
    }
  }
  return *blockIndexQ;
}

IndexMap CodeDocument::get_byte_bands() {
  return kept_for_version(byteBandsQ, byteBandsQrVersion, qrVersion, [&] {
    const IndexMap B = get_byte_index();
    IndexMap bands(B.rows(), B.cols(), 1);
    // Column pairs from the left with the timing column 6 left out: as the
    // module count is odd these are the placement bands walked from the right.
    for (int r = 0; r < bands.rows(); ++r) {
      int k = -1;
      for (int x = 0; x < bands.cols(); ++x) {
        ++k;
        // From here on the columns are shifted by one: x = 6 stands for column 7. Columns 1, 3, 5,
        // 8, 10 and so on become 0, while 0, 2, 4, 7, 9 stay 1.
        if (k == 6) k = 7;
        if (k == bands.cols()) break;
        if (x % 2 == 1) bands(r, k) = 0;
      }
    }
    // Modules that the byte index marks -1 are marked the same here, whatever their column gave
    // them.
    for (size_t i = 0; i < bands.data().size(); ++i)
      if (B.data()[i] == -1) bands.data()[i] = -1;
    return bands;
  });
}

}  // namespace codedoc
