#include "symbolcode/symbolcode.h"

#include <algorithm>
#include <string>

namespace symbolcode {

using tools::MyException;

namespace {
std::string bad_mask(int p) { return "bad maskPattern:" + std::to_string(p); }
}  // namespace

// ---------------------------------------------------------------------------
// Construction and data

SymbolCode::SymbolCode(int version, int level)
    : symbol_version(version), module_count(4 * version + 17), errorCorrectLevel(level) {
  // Outside these the tables below would be read out of range.
  if (version < 1 || version > 40) throw MyException("unknown qrVersion:" + std::to_string(version));
  if (!RSBlock::get_rs_block_table(version, level))
    throw MyException("bad rs block @ typeNumber:" + std::to_string(version) +
                      "/errorCorrectLevel:" + std::to_string(level));
  clear_data();
  optPattern.reset();
  optPatternPoints.reset();
  byteIndex.reset();
  _generator_length.reset();

  // The data positions are the cells no function pattern takes, whatever the
  // mask: a mask array is its pattern's function modules with the mask
  // function applied at those cells. That gives build_mask_array's result
  // without a data placement for every pattern.
  build_data_positions();
  const int n = module_count;
  // Every mask function repeats after 12 rows and 12 columns: one byte per
  // cell of that tile holds the eight patterns' values, bit p for pattern p.
  struct Tile {
    uint8_t bits[12][12] = {};
  };
  static const Tile tile = [] {
    Tile t;
    for (int i = 0; i < 12; ++i)
      for (int j = 0; j < 12; ++j)
        for (int p = 0; p < 8; ++p) t.bits[i][j] |= static_cast<uint8_t>(SymbolUtil::get_mask(p, i, j) << p);
    return t;
  }();
  // The mask bits of each pattern at the data positions, one byte a cell.
  ModuleMatrix dataMasks(n, n, 0);
  for (int k = 0; k < position_count; ++k) {
    const int r = data_positions.rows[static_cast<size_t>(k)], c = data_positions.cols[static_cast<size_t>(k)];
    dataMasks(r, c) = tile.bits[r % 12][c % 12];
  }
  // The function patterns differ between mask patterns in the format
  // information only: built once, then those cells are written per pattern.
  const ModuleMatrix f0 = build_function_pattern_array(0);
  ModuleMatrix f;
  for (int p = 0; p < 8; ++p) {
    f = f0;
    if (p > 0) {
      new_modules();
      place_format_info(false, p);
      const auto& cells = modules->data();
      for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i] != UNSET) f.data()[i] = cells[i] != 0 ? 1 : 0;
      clear_data();
    }
    ModuleMatrix m = f;
    uint8_t* out = m.data().data();
    const uint8_t* bits = dataMasks.data().data();
    for (size_t i = 0, cells = m.data().size(); i < cells; ++i) out[i] ^= (bits[i] >> p) & 1;
    mask_bases[static_cast<size_t>(p)] = std::move(m);
  }
  mask_bases[MASK_NONE] = f;

  // The fast path's own forms of the same data: flat indexes and packed bases.
  flat_positions_.resize(static_cast<size_t>(position_count));
  packed_word_.resize(static_cast<size_t>(position_count));
  packed_bit_.resize(static_cast<size_t>(position_count));
  const int words = (n + 63) / 64;
  for (int k = 0; k < position_count; ++k) {
    const int r = data_positions.rows[static_cast<size_t>(k)], c = data_positions.cols[static_cast<size_t>(k)];
    flat_positions_[static_cast<size_t>(k)] = r * n + c;
    packed_word_[static_cast<size_t>(k)] = static_cast<uint32_t>(r * words + c / 64);
    packed_bit_[static_cast<size_t>(k)] = static_cast<uint8_t>(c % 64);
  }
  for (size_t p = 0; p < mask_bases.size(); ++p) packed_bases_[p] = symbolfast::pack(mask_bases[p]);
}

void SymbolCode::clear_data() {
  modules.reset();
  Q.reset();
  data_cache.reset();
  use_data_cache = true;
  dataList.clear();
  block_index_mode = 0;
  byte_index_mode = 0;
  bit_index_mode = 0;
  markers_only_mode = 0;
  mask_record_mode = 0;
  forceTiming = -1;
  position_record_mode = 0;
}

void SymbolCode::add_segment(SegmentPtr seg) {
  dataList.push_back(std::move(seg));
  data_cache.reset();
}

void SymbolCode::add_data_8bit(std::string data) { add_segment(std::make_shared<ByteSegment>(std::move(data))); }
void SymbolCode::add_data_alpha(std::string data) { add_segment(std::make_shared<AlphaNumSegment>(std::move(data))); }
void SymbolCode::add_data_t(std::string data) { add_segment(std::make_shared<TerminatedSegment>(std::move(data))); }
void SymbolCode::add_data_numeric(std::string data) { add_segment(std::make_shared<NumericSegment>(std::move(data))); }

// ---------------------------------------------------------------------------
// Building

ModuleMatrixPtr SymbolCode::make(const MakeOptions& options) {
  forceTiming = options.forceTiming;
  generateErrorCorrection = options.generateErrorCorrection;
  if (options.forcePattern == MASK_AUTO) {
    const int pattern = choose_mask_pattern(options.forcePattern);
    build_matrix(false, pattern);
  } else {
    const int pattern = choose_mask_pattern(options.forcePattern);
    if (pattern == MASK_NONE) build_matrix(false, MASK_NONE);
  }
  return Q;
}

const std::vector<uint8_t>& SymbolCode::codewords_for_build(std::vector<uint8_t>& scratch) {
  if (data_cache && use_data_cache) return *data_cache;
  std::vector<uint8_t> cw = create_data();
  if (use_data_cache) {
    data_cache = std::move(cw);
    return *data_cache;
  }
  scratch = std::move(cw);
  return scratch;
}

bool SymbolCode::fast_path(int maskPattern) const {
  return maskPattern >= 0 && maskPattern <= MASK_NONE && !byte_index_mode && !bit_index_mode &&
         !position_record_mode && !mask_record_mode && !markers_only_mode;
}

void SymbolCode::build_matrix(bool test, int maskPattern) {
  (void)test;  // every build places the real format and version information
  // A negative pattern has no format word (its BCH division never ends).
  if (maskPattern < 0) throw MyException(bad_mask(maskPattern));
  std::vector<uint8_t> scratch;
  const std::vector<uint8_t>& codewords = codewords_for_build(scratch);
  if (fast_path(maskPattern)) Q = fast_build(codewords, maskPattern);
  else step_by_step_build(codewords, maskPattern);
}

// The base holds the function modules' colours and the mask bit of every data
// module, so data bit XOR base is the masked symbol.
ModuleMatrixPtr SymbolCode::fast_build(const std::vector<uint8_t>& codewords, int maskPattern) const {
  auto q = std::make_shared<ModuleMatrix>(mask_bases[static_cast<size_t>(maskPattern)]);
  uint8_t* out = q->data().data();
  const size_t bits = std::min(codewords.size() * 8, static_cast<size_t>(position_count));
  for (size_t k = 0; k < bits; ++k)
    out[flat_positions_[k]] ^= static_cast<uint8_t>((codewords[k >> 3] >> (7 - (k & 7))) & 1);
  return q;
}

void SymbolCode::new_modules() { modules.emplace(module_count, module_count, UNSET); }

void SymbolCode::step_by_step_build(const std::vector<uint8_t>& codewords, int maskPattern) {
  new_modules();
  place_finder_pattern(0, 0);
  place_finder_pattern(module_count - 7, 0);
  place_finder_pattern(0, module_count - 7);
  place_alignment_patterns();
  if (markers_only_mode) return;
  place_format_info(false, maskPattern);
  place_timing_patterns();
  if (symbol_version >= 7) place_version_info(false);
  map_data(codewords, maskPattern);
}

std::optional<int32_t> SymbolCode::is_dark(int row, int col) const {
  if (row < 0 || module_count <= row || col < 0 || module_count <= col)
    throw MyException(std::to_string(row) + "," + std::to_string(col) + " - " + std::to_string(module_count));
  if (!modules) throw MyException("is_dark: no module matrix (no step-by-step build since clear_data)");
  const int32_t v = (*modules)(row, col);
  if (v == UNSET) return std::nullopt;
  return v;
}

std::optional<PatternMap> SymbolCode::get_modules_array() {
  const int n = module_count;
  if (!modules) {
    if (!Q) return std::nullopt;
    PatternMap out(n, n);
    for (size_t i = 0; i < out.data().size(); ++i) out.data()[i] = static_cast<int8_t>(Q->data()[i]);
    return out;
  }
  PatternMap out(n, n);
  auto& m = modules->data();
  for (size_t i = 0; i < m.size(); ++i) {
    if (m[i] == UNSET) m[i] = -1;
    out.data()[i] = static_cast<int8_t>(m[i]);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Codeword construction

int SymbolCode::prepare_data_and_calc_length() {
  rs_blocks = RSBlock::get_rs_blocks(symbol_version, errorCorrectLevel);
  buff = BitBuffer();
  for (const auto& seg : dataList) {
    buff.put(seg->mode, 4);
    if (seg->mode != SymbolMode::MODE_TERMINATED)
      buff.put(seg->getLength(), SymbolUtil::getLengthInBits(seg->mode, symbol_version));
    seg->write(buff);
  }
  int total = 0;
  for (const auto& b : rs_blocks) total += b.data_count;
  return total * 8;
}

std::vector<uint8_t> SymbolCode::create_data() {
  const int capacity = prepare_data_and_calc_length();
  if (buff.getLengthInBits() > capacity) throw ExceptionCodeLengthOverflow();
  if (buff.getLengthInBits() + 4 <= capacity) buff.put(0, 4);
  while (buff.getLengthInBits() % 8 != 0) buff.putBit(false);
  while (true) {
    if (buff.getLengthInBits() >= capacity) break;
    buff.put(PAD_FIRST, 8);
    if (buff.getLengthInBits() >= capacity) break;
    buff.put(PAD_SECOND, 8);
  }
  return create_codewords(buff, rs_blocks);
}

std::vector<uint8_t> SymbolCode::create_codewords(const BitBuffer& bits, const std::vector<RSBlock>& blocks) {
  size_t offset = 0;
  size_t maxDc = 0, maxEc = 0;
  const size_t n = blocks.size();
  std::vector<std::vector<uint8_t>> dcdata(n), ecdata(n);
  for (size_t r = 0; r < n; ++r) {
    const size_t dc = static_cast<size_t>(blocks[r].data_count);
    const size_t ec = static_cast<size_t>(blocks[r].total_count - blocks[r].data_count);
    maxDc = std::max(maxDc, dc);
    maxEc = std::max(maxEc, ec);
    if (offset + dc > bits.buff.size()) throw tools::IndexError("list index out of range");
    dcdata[r].assign(bits.buff.begin() + static_cast<std::ptrdiff_t>(offset),
                     bits.buff.begin() + static_cast<std::ptrdiff_t>(offset + dc));
    offset += dc;
    if (generateErrorCorrection) {
      const QRPolynomial& g = SymbolUtil::get_error_correct_polynomial(*this, static_cast<int>(ec));
      const QRPolynomial raw(dcdata[r].data(), dc, static_cast<int>(g.size()) - 1);
      const QRPolynomial mod = raw % g;
      ecdata[r].resize(ec);
      for (size_t i = 0; i < ec; ++i) {
        const long idx = static_cast<long>(i) + static_cast<long>(mod.size()) - static_cast<long>(ec);
        ecdata[r][i] = idx >= 0 ? static_cast<uint8_t>(mod[static_cast<size_t>(idx)]) : 0;
      }
    } else {
      ecdata[r].assign(maxEc, 1);
    }
  }
  size_t total = 0;
  for (const auto& b : blocks) total += static_cast<size_t>(b.total_count);
  std::vector<uint8_t> data;
  data.reserve(total);
  for (size_t i = 0; i < maxDc; ++i)
    for (size_t r = 0; r < n; ++r)
      if (i < dcdata[r].size()) data.push_back(dcdata[r][i]);
  for (size_t i = 0; i < maxEc; ++i)
    for (size_t r = 0; r < n; ++r)
      if (i < ecdata[r].size()) data.push_back(ecdata[r][i]);
  if (block_index_mode) {
    std::vector<int> blocks_of;
    blocks_of.reserve(total);
    for (size_t i = 0; i < maxDc; ++i)
      for (size_t r = 0; r < n; ++r)
        if (i < dcdata[r].size()) blocks_of.push_back(static_cast<int>(r));
    for (size_t i = 0; i < maxEc; ++i)
      for (size_t r = 0; r < n; ++r)
        if (i < ecdata[r].size()) blocks_of.push_back(static_cast<int>(r));
    codeword_blocks = std::move(blocks_of);
  }
  return data;
}

// ---------------------------------------------------------------------------
// Data placement

void SymbolCode::map_data(const std::vector<uint8_t>& data, int maskPattern) {
  if (!modules) return;
  auto& m = *modules;
  const int n = module_count;
  int inc = -1;
  int row = n - 1;
  int bitIndex = 7;
  size_t byteIndex = 0;
  const size_t count = data.size();
  // The flags do not change during the walk; locals keep them out of the
  // aliasing of the cell writes.
  const bool by_byte = byte_index_mode, by_bit = bit_index_mode, record = position_record_mode;
  ModuleMatrix* const mask_out = mask_record_mode && mask ? &*mask : nullptr;
  for (int start = n - 1; start > 0; start -= 2) {
    const int col = start <= 6 ? start - 1 : start;  // column 6 is the timing pattern
    while (true) {
      for (int c = 0; c < 2; ++c) {
        int32_t& cell = m(row, col - c);
        if (cell != UNSET) continue;
        bool dark = false;
        int valid = 1;
        if (byteIndex < count) dark = ((data[byteIndex] >> bitIndex) & 1) == 1;
        else valid = 0;
        if (by_byte) {
          cell = static_cast<int32_t>((byteIndex * 10 + 10) * static_cast<size_t>(valid));
        } else if (by_bit) {
          cell = (bitIndex * 10 + 10) * valid;
        } else if (record) {
          data_positions.rows.push_back(row);
          data_positions.cols.push_back(col - c);
          ++position_count;
        } else {
          const bool inverted = SymbolUtil::get_mask(maskPattern, row, col - c);
          if (mask_out) (*mask_out)(row, col - c) = inverted;
          if (inverted) dark = !dark;
          cell = dark;
        }
        if (--bitIndex == -1) {
          ++byteIndex;
          bitIndex = 7;
        }
      }
      row += inc;
      if (row < 0 || n <= row) {
        row -= inc;
        inc = -inc;
        break;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Function patterns

void SymbolCode::place_finder_pattern(int row, int col) {
  auto& m = *modules;
  const int n = module_count;
  for (int r = -1; r <= 7; ++r) {
    if (row + r <= -1 || n <= row + r) continue;
    for (int c = -1; c <= 7; ++c) {
      if (col + c <= -1 || n <= col + c) continue;
      const bool dark = (0 <= r && r <= 6 && (c == 0 || c == 6)) || (0 <= c && c <= 6 && (r == 0 || r == 6)) ||
                        (2 <= r && r <= 4 && 2 <= c && c <= 4);
      m(row + r, col + c) = dark;
    }
  }
}

void SymbolCode::place_alignment_patterns() {
  auto& m = *modules;
  const auto pos = SymbolUtil::get_pattern_position(symbol_version);
  for (size_t i = 0; i < pos.size(); ++i)
    for (size_t j = 0; j < pos.size(); ++j) {
      const int row = pos[i], col = pos[j];
      if (m(row, col) != UNSET) continue;
      for (int r = -2; r <= 2; ++r)
        for (int c = -2; c <= 2; ++c)
          m(row + r, col + c) = r == -2 || r == 2 || c == -2 || c == 2 || (r == 0 && c == 0);
    }
}

void SymbolCode::place_timing_patterns() {
  auto& m = *modules;
  const int n = module_count;
  for (int r = 8; r < n - 8; ++r) {
    if (m(r, 6) != UNSET) continue;
    m(r, 6) = forceTiming == -1 ? (r % 2 == 0) : forceTiming;
  }
  for (int c = 8; c < n - 8; ++c) {
    if (m(6, c) != UNSET) continue;
    m(6, c) = forceTiming == -1 ? (c % 2 == 0) : forceTiming;
  }
}

void SymbolCode::place_version_info(bool test) {
  auto& m = *modules;
  const int n = module_count;
  const int bits = SymbolUtil::get_bch_type_number(symbol_version);
  for (int i = 0; i < 18; ++i) m(i / 3, i % 3 + n - 8 - 3) = !test && ((bits >> i) & 1) == 1;
  for (int i = 0; i < 18; ++i) m(i % 3 + n - 8 - 3, i / 3) = !test && ((bits >> i) & 1) == 1;
}

void SymbolCode::place_format_info(bool test, int maskPattern) {
  // Patterns past 255 would overflow the format word's arithmetic.
  if (maskPattern < 0 || maskPattern > 255) throw MyException(bad_mask(maskPattern));
  auto& m = *modules;
  const int n = module_count;
  const int data = (errorCorrectLevel << 3) | maskPattern;
  const int bits = SymbolUtil::get_bch_type_info(data);
  for (int i = 0; i < 15; ++i) {
    const bool mod = !test && ((bits >> i) & 1) == 1;
    if (i < 6) m(i, 8) = mod;
    else if (i < 8) m(i + 1, 8) = mod;
    else m(n - 15 + i, 8) = mod;
  }
  for (int i = 0; i < 15; ++i) {
    const bool mod = !test && ((bits >> i) & 1) == 1;
    if (i < 8) m(8, n - i - 1) = mod;
    else if (i < 9) m(8, 7) = mod;
    else m(8, 14 - i) = mod;
  }
  m(n - 8, 8) = !test;
}

// ---------------------------------------------------------------------------
// Mask arrays and mask choice

ModuleMatrix SymbolCode::build_function_pattern_array(int maskPattern) {
  clear_data();
  new_modules();
  place_finder_pattern(0, 0);
  place_finder_pattern(module_count - 7, 0);
  place_finder_pattern(0, module_count - 7);
  place_alignment_patterns();
  place_format_info(false, maskPattern);
  place_timing_patterns();
  if (symbol_version >= 7) place_version_info(false);
  ModuleMatrix out(module_count, module_count, 0);
  const auto& m = modules->data();
  for (size_t i = 0; i < m.size(); ++i) out.data()[i] = (m[i] != UNSET && m[i] != 0) ? 1 : 0;
  clear_data();
  return out;
}

ModuleMatrix SymbolCode::build_mask_array(int maskPattern) {
  clear_data();
  mask_record_mode = 1;
  use_data_cache = false;
  add_data_alpha("0");
  generateErrorCorrection = 0;
  mask.emplace(module_count, module_count, 0);
  build_matrix(false, maskPattern);
  use_data_cache = true;
  mask_record_mode = 0;
  generateErrorCorrection = 1;
  ModuleMatrix kept = std::move(*mask);
  clear_data();
  mask.reset();
  return kept;
}

void SymbolCode::build_data_positions() {
  clear_data();
  position_record_mode = 1;
  use_data_cache = false;
  position_count = 0;
  add_data_alpha("0");
  generateErrorCorrection = 0;
  data_positions = DataPositions{};
  build_matrix(false, 0);
  generateErrorCorrection = 1;
  use_data_cache = true;
  position_record_mode = 0;
  clear_data();
}

int SymbolCode::score(const ModuleMatrix& q) const { return symbolfast::getLostPoint(q); }

int SymbolCode::choose_mask_pattern(int forcePattern) {
  if (forcePattern == MASK_NONE) {
    optPattern.reset();
    optPatternPoints.reset();
    return forcePattern;
  }
  if (forcePattern < MASK_AUTO) throw MyException(bad_mask(forcePattern));
  std::vector<int> candidates;
  if (forcePattern == MASK_AUTO) {
    for (int p = 0; p < 8; ++p) candidates.push_back(p);
  } else {
    candidates.push_back(forcePattern);
  }
  std::optional<int> best_score, best_pattern;
  auto consider = [&](int pattern, int s) {
    if (!best_score || *best_score > s) {
      best_score = s;
      best_pattern = pattern;
    }
  };
  if (fast_path(candidates.front())) {
    // Every candidate is a fast build of the same codewords: score the packed
    // data XOR the packed base, and keep only the last candidate's matrix.
    std::vector<uint8_t> scratch;
    const std::vector<uint8_t>& codewords = codewords_for_build(scratch);
    symbolfast::BitMatrix data_bits(module_count);
    uint64_t* d = data_bits.data().data();
    const size_t bits = std::min(codewords.size() * 8, static_cast<size_t>(position_count));
    for (size_t k = 0; k < bits; ++k)
      if ((codewords[k >> 3] >> (7 - (k & 7))) & 1) d[packed_word_[k]] |= uint64_t{1} << packed_bit_[k];
    symbolfast::BitMatrix candidate(module_count);
    for (int p : candidates) {
      const auto& base = packed_bases_[static_cast<size_t>(p)].data();
      auto& out = candidate.data();
      for (size_t i = 0; i < out.size(); ++i) out[i] = d[i] ^ base[i];
      consider(p, symbolfast::getLostPoint(candidate));
    }
    Q = fast_build(codewords, candidates.back());
  } else {
    for (int p : candidates) {
      build_matrix(true, p);
      if (!Q) throw MyException("choose_mask_pattern: no module matrix to score");
      consider(p, score(*Q));
    }
  }
  optPattern = forcePattern == MASK_AUTO ? best_pattern : std::nullopt;
  optPatternPoints = best_score;
  return *best_pattern;
}

// ---------------------------------------------------------------------------
// Module index maps

namespace {
// Recorded (n + 1) * 10 becomes n; function modules (0, 1) and remainder bits (0) -1.
IndexMap index_from_modules(const imaging::Matrix<int32_t>& m) {
  IndexMap out(m.rows(), m.cols());
  for (size_t i = 0; i < m.data().size(); ++i) {
    const int32_t v = m.data()[i];
    out.data()[i] = v == SymbolCode::UNSET ? -1 : v / 10 - 1;
  }
  return out;
}
}  // namespace

const IndexMap& SymbolCode::get_byte_index() {
  clear_data();
  add_data_alpha("0");
  use_data_cache = false;
  byte_index_mode = 1;
  generateErrorCorrection = 0;
  build_matrix(false, choose_mask_pattern(MASK_NONE));
  byte_index_mode = 0;
  use_data_cache = true;
  generateErrorCorrection = 1;
  if (!modules) throw MyException("get_byte_index: modules is None");
  byteIndex = index_from_modules(*modules);
  return *byteIndex;
}

IndexMap SymbolCode::get_block_index() {
  clear_data();
  add_data_alpha("0");
  block_index_mode = 1;
  generateErrorCorrection = 0;
  use_data_cache = false;
  build_matrix(false, choose_mask_pattern(MASK_NONE));
  use_data_cache = true;
  generateErrorCorrection = 1;
  block_index_mode = 0;
  IndexMap blocks = get_byte_index();
  for (auto& v : blocks.data())
    if (v >= 0) v = codeword_blocks[static_cast<size_t>(v)];
  return blocks;
}

IndexMap SymbolCode::get_bit_index() {
  clear_data();
  add_data_alpha("0");
  use_data_cache = false;
  bit_index_mode = 1;
  generateErrorCorrection = 0;
  build_matrix(false, MASK_NONE);
  use_data_cache = true;
  bit_index_mode = 0;
  generateErrorCorrection = 1;
  return index_from_modules(*modules);
}

PatternMap SymbolCode::get_position_markers() {
  clear_data();
  add_data_alpha("0");
  markers_only_mode = 1;
  use_data_cache = false;
  generateErrorCorrection = 0;
  build_matrix(false, choose_mask_pattern(MASK_NONE));
  generateErrorCorrection = 1;
  markers_only_mode = 0;
  use_data_cache = true;
  return *get_modules_array();
}

PatternMap SymbolCode::get_finder_patterns() {
  clear_data();
  add_data_alpha("0");
  new_modules();
  place_finder_pattern(0, 0);
  place_finder_pattern(module_count - 7, 0);
  place_finder_pattern(0, module_count - 7);
  return *get_modules_array();
}

PatternMap SymbolCode::get_alignment_patterns() {
  clear_data();
  add_data_alpha("0");
  new_modules();
  place_alignment_patterns();
  return *get_modules_array();
}

// ---------------------------------------------------------------------------
// Self-test

void test() {
  SymbolCode qr(3, ErrorCorrectLevel::L);
  qr.add_data_alpha("AC-42");
  BitBuffer bits;
  qr.dataList.front()->write(bits);
  // A real check, not an assert(): it must hold in every build type.
  if (bits.str() != "57.220.228.32") throw AssertionError();
}

}  // namespace symbolcode
