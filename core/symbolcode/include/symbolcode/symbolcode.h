// The QR symbol encoder object: one instance per symbol version and error
// correction level. It collects data segments, makes the codewords, places
// function patterns and data, applies a forced mask or chooses the one with
// the lowest penalty, and maps modules to blocks, codewords and bits.
//
// Usual use: construct once per version and level (the constructor
// precomputes a mask base per pattern and the data module positions), then per
// content: clear_data, add_data_*, make. One thread at a time per instance.
//
//   symbolcode::SymbolCode qr(5, symbolcode::ErrorCorrectLevel::H);
//   qr.clear_data();
//   qr.add_data_8bit("https://example.com");          // or add_data_alpha/_numeric/_t
//   symbolcode::ModuleMatrixPtr q = qr.make();        // MASK_AUTO; or {.forcePattern = 3}
//   // (*q)(row, col) is 1 dark / 0 light; qr.optPattern, qr.optPatternPoints
//
// Free capacity: prepare_data_and_calc_length() - qr.buff.getLengthInBits().
// Errors: ExceptionCodeLengthOverflow (does not fit), ExceptionWrongDataType
// (invalid characters for the mode), both without a message (is_code_error());
// anything else is tools::MyException with a message.
// Per version and level maps (each probe leaves the content "0" behind):
// get_block_index, get_byte_index (also kept in byteIndex), get_bit_index,
// get_position_markers, get_finder_patterns, get_alignment_patterns.
// Tables: CORRECTABLE_PER_BLOCK[version - 1][level], SymbolUtil::get_pattern_position,
// AlphaNumSegment::ALPHABET_NO_SPACE, ErrorCorrectLevel::level_by_letter.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imaging/types.h"
#include "symbolcode/bitbuffer.h"
#include "symbolcode/constants.h"
#include "symbolcode/segments.h"
#include "symbolcode/util.h"
#include "symbolfast/penalty.h"

namespace symbolcode {

using ModuleMatrix = imaging::Matrix<uint8_t>;            // 1 dark, 0 light
using ModuleMatrixPtr = std::shared_ptr<const ModuleMatrix>;
using PatternMap = imaging::Matrix<int8_t>;               // 1, 0, -1 outside
using IndexMap = imaging::Matrix<int32_t>;                // index, -1 outside

struct MakeOptions {
  int forcePattern = MASK_AUTO;      // 0..7, MASK_NONE or MASK_AUTO
  int generateErrorCorrection = 1;   // 0: every correction codeword is 1
  int forceTiming = -1;              // step-by-step path only: 0/1 all light/dark
};

// The data modules in placement order.
struct DataPositions {
  std::vector<int> rows;
  std::vector<int> cols;
};

class SymbolCode {
 public:
  static constexpr int PAD_FIRST = 0xEC;
  static constexpr int PAD_SECOND = 0x11;
  // An entry of `modules` that no pattern or data placement has written.
  static constexpr int32_t UNSET = INT32_MIN;

  // Refuses a version outside 1..40 ("unknown qrVersion:<v>") and a level
  // that is none of the four codes ("bad rs block @ typeNumber:...").
  SymbolCode(int symbol_version, int errorCorrectLevel);

  // --- data segments to encode, in the order added ---
  void clear_data();
  void add_data_8bit(std::string data);
  void add_data_alpha(std::string data);
  void add_data_t(std::string data);
  void add_data_numeric(std::string data);

  // Builds the symbol and returns Q (the stored matrix itself; a later build
  // allocates a new one, so a matrix handed out never changes).
  ModuleMatrixPtr make(const MakeOptions& options = {});
  void build_matrix(bool test, int maskPattern);
  // The entry of `modules` (nullopt for an unset one); outside the matrix
  // raises "<row>,<col> - <module_count>", without a matrix a MyException.
  std::optional<int32_t> is_dark(int row, int col) const;
  int get_edge_length_modules() const { return module_count; }
  // Without a step-by-step matrix: Q as 0/1 values (nullopt without Q).
  // Otherwise unset entries of `modules` become -1 (in `modules` itself) and
  // a copy of 8-bit signed values is returned.
  std::optional<PatternMap> get_modules_array();

  // --- codeword construction ---
  int prepare_data_and_calc_length();
  std::vector<uint8_t> create_data();
  std::vector<uint8_t> create_codewords(const BitBuffer& buff, const std::vector<RSBlock>& rs_blocks);

  // --- placement and function patterns (step-by-step path) ---
  void map_data(const std::vector<uint8_t>& data, int maskPattern);
  void place_finder_pattern(int row, int col);
  void place_alignment_patterns();
  void place_timing_patterns();
  void place_version_info(bool test);
  void place_format_info(bool test, int maskPattern);

  // --- mask arrays and mask choice ---
  ModuleMatrix build_function_pattern_array(int maskPattern);
  ModuleMatrix build_mask_array(int maskPattern);
  void build_data_positions();
  int choose_mask_pattern(int forcePattern = MASK_AUTO);

  // --- module index maps (each discards the data and leaves the content "0") ---
  IndexMap get_block_index();
  const IndexMap& get_byte_index();
  IndexMap get_bit_index();
  PatternMap get_position_markers();
  PatternMap get_finder_patterns();
  PatternMap get_alignment_patterns();

  // --- state, readable by callers ---
  int symbol_version;
  int module_count;
  int errorCorrectLevel;
  std::vector<SegmentPtr> dataList;
  std::optional<std::vector<uint8_t>> data_cache;
  bool use_data_cache = true;
  std::optional<imaging::Matrix<int32_t>> modules;  // step-by-step matrix, UNSET entries
  ModuleMatrixPtr Q;                                // the last fast build
  std::optional<int> optPattern;
  std::optional<int> optPatternPoints;
  std::optional<IndexMap> byteIndex;
  int forceTiming = -1;
  int generateErrorCorrection = 1;
  std::array<ModuleMatrix, 9> mask_bases;
  DataPositions data_positions;
  int position_count = 0;
  int block_index_mode = 0;
  int byte_index_mode = 0;
  int bit_index_mode = 0;
  int markers_only_mode = 0;
  int mask_record_mode = 0;
  int position_record_mode = 0;
  std::optional<int> _generator_length;
  std::optional<QRPolynomial> _generator_polynomial;
  std::vector<RSBlock> rs_blocks;
  BitBuffer buff;
  std::vector<int> codeword_blocks;
  std::optional<ModuleMatrix> mask;

 private:
  // Codewords as a build takes them: from data_cache or newly made.
  const std::vector<uint8_t>& codewords_for_build(std::vector<uint8_t>& scratch);
  bool fast_path(int maskPattern) const;
  ModuleMatrixPtr fast_build(const std::vector<uint8_t>& codewords, int maskPattern) const;
  void step_by_step_build(const std::vector<uint8_t>& codewords, int maskPattern);
  void new_modules();
  void place_module(int row, int col, int32_t value);
  void add_segment(SegmentPtr seg);
  int score(const ModuleMatrix& q) const;

  // Precomputed at construction for the fast path and the mask choice.
  std::vector<int32_t> flat_positions_;                 // row * n + col per data module
  std::array<symbolfast::BitMatrix, 9> packed_bases_;  // mask_bases packed
  std::vector<uint32_t> packed_word_;                  // word index per data module
  std::vector<uint8_t> packed_bit_;                    // bit index per data module
};

// The encoder's self-test: checks the data bits of one alphanumeric segment;
// raises AssertionError on a mismatch (always, whatever NDEBUG says).
void test();

}  // namespace symbolcode
