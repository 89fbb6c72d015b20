// CodeDocument: the one QR design the application works on. It holds the
// data text (split into format blocks), the symbol version and level, the
// encoder and the renderer, the two forced-module masks and everything derived
// from them: module matrix, defect figures, scan check, view and edit
// pictures, overlay maximizing and mask-pattern optimisation.
//
// Keyword arguments of the operations are option structs, so that a flag can
// never be taken for another: make_q({.maxi = true}).
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "appconf/appconf.h"
#include "codedoc/algorithms.h"
#include "codedoc/errors.h"
#include "codedoc/formats.h"
#include "codedoc/maximize.h"
#include "codedoc/worker.h"
#include "coderender/coderender.h"
#include "imaging/types.h"
#include "logolayer/logolayer.h"
#include "pinmask/pinmask.h"
#include "readback/readback.h"
#include "symbolcode/symbolcode.h"

namespace codedoc {

using imaging::PicturePtr;
using ModuleMatrix = imaging::Matrix<uint8_t>;  // 1 dark, 0 light
using ModuleMatrixPtr = std::shared_ptr<const ModuleMatrix>;
using IndexMap = imaging::Matrix<int>;           // -1 where no codeword lies
using ImageQ = imaging::Matrix<int8_t>;          // 1 dark, -1 light, 0 undecided

// The errors of the other units that the document's operations let through,
// under their own names.
using symbolcode::ExceptionCodeLengthOverflow;
using symbolcode::ExceptionWrongDataType;
using logolayer::OverlayTooLargeError;
using readback::ScanCheckRecognitionFailError;
using readback::ExceptionMultipleCodesFound;
using symbolcode::ErrorCorrectLevel;

// CODE_ERRORS, the errors a failed generation can raise: ExceptionCodeTooLarge,
// ScanCheckFailError, ScanCheckRecognitionFailError, ExceptionCodeLengthOverflow,
// ExceptionWrongDataType, OverlayTooLargeError, ExceptionMultipleCodesFound.
bool in_code_errors(const std::exception& e);
// The text the status line shows for one of CODE_ERRORS, the same wherever it
// is reported: "Code too large (max:2500px)", "Error: code length overflow",
// "Error: wrong datatype", and "ClassName: message" (the class name alone
// without a message) for the others; none for any other error.
std::optional<std::string> code_error_text(const std::exception& e);

// (characters that still fit in the format of the last block, bits used, bits available).
struct LengthTriple {
  int characters = 0;
  int used = 0;
  int capacity = 0;
  bool operator==(const LengthTriple&) const = default;
};

// The five values of a defect analysis; all none when there was nothing to analyse.
struct DefectsQ {
  std::optional<imaging::Matrix<int>> defQ;
  std::optional<int> defectBytes;
  std::optional<int> maxBlockDefects;
  std::optional<int> correctablePerBlock;
  std::optional<bool> alignmentDamaged;
};

// The five defect numbers.
struct DefectNumbers {
  int defectModules = 0;
  int defectBytes = 0;
  int maxBlockDefects = 0;
  int correctablePerBlock = 0;
  std::optional<bool> alignmentDamaged;
  int reserve() const { return correctablePerBlock - maxBlockDefects; }
};

struct MakeQOptions {
  std::optional<int> forcePattern = std::nullopt;  // none: the project's mask setting
  bool maxi = false;                // hurried mode of the pattern optimisation
};

struct ImageViewOptions {
  bool last = false;
  bool quick = false;
  const ModuleMatrix* Q = nullptr;
  bool maxi = false;
  bool forceMake = false;
};

struct ImageEditOptions {
  bool recycle = false;
  bool forceMake = false;
};

struct ScanTestOptions {
  bool last = true;
  bool quick = false;
  bool healAP = false;
  bool maxi = false;
};

// The scan check of one view picture with copies of all it reads, made by
// CodeDocument::scan_test_job on the document's thread: run() touches neither
// the document nor the settings, so it may run on any thread while the
// document goes on (with a scanner of that thread's own).
struct ScanTestJob {
  PicturePtr picture;                     // as the check reads it (never changed)
  std::vector<readback::ScanStep> steps;  // to the scan size
  std::string want;                       // the text the code was made of
  bool atWrittenSize = true;              // read at its own size too (not for a quick rendering)
  // Throws ScanCheckFailError on a wrong reading, the scan's own errors on
  // none; a stop requested before the second reading ends it as failed.
  void run(readback::CodeScanner& scanner, std::stop_token stop = {}) const;
};

struct DefectsQOptions {
  const ModuleMatrix* codeQ = nullptr;
  const ImageQ* imageQ = nullptr;
  bool quick = false;  // accepted, no effect
};

struct MaximizeOptions {
  std::function<void(const PicturePtr&)> showFunc = nullptr;
  std::function<void()> guiUpdateFunc = nullptr;
  bool healAP = false;
};

class CodeDocument : public appconf::DocumentBase,
                     public coderender::RenderDocument,
                     public pinmask::MaskDocument {
 public:
  // --- class constants ---------------------------------------------------------
  static constexpr int MASK_AUTO = symbolcode::MASK_AUTO;
  static constexpr int MASK_NONE = symbolcode::MASK_NONE;
  // The unit's formats, made from the project's escape symbol at the first use.
  static const FormatSet& formats() { return unit_formats(); }

  // Registers itself as appconf's qrI. `formatSet` defaults to the unit's.
  explicit CodeDocument(int qrVersion = 3, int qrEcl = 1, const FormatSet* formatSet = nullptr);
  ~CodeDocument() override;
  CodeDocument(const CodeDocument&) = delete;
  CodeDocument& operator=(const CodeDocument&) = delete;

  // The formats this document parses with.
  const FormatSet& fmt;

  // --- core ------------------------------------------------------------------
  void set_params(int qrVersion, int qrEcl);
  // A text that is not UTF-8 fails with UnicodeDecodeError; nothing changes then.
  void data_set(const std::string& dataSymString = "~AHELLO");
  std::optional<LengthTriple> lengths_get(bool gui = false);
  bool is_size_ok();
  int get_module_size();
  std::pair<int, int> get_size_pixels() override;
  std::pair<int, int> get_edge_length_modules() override;
  std::pair<int, int> get_edge_length_modules(std::optional<int> version);
  std::vector<int> get_alignment_pattern_positions() override;
  std::optional<std::pair<int, int>> get_last_alignment_center();

  // --- encoding --------------------------------------------------------------
  void install(const SymbolString& data);
  std::optional<LengthTriple> calc_data_length(const SymbolString& data, bool gui = false);
  ModuleMatrixPtr make_q(const MakeQOptions& o = {});
  SymbolString _expand(const SymbolString& data);
  SymbolString expanded_data();

  // --- index maps ------------------------------------------------------------
  IndexMap get_bit_index();
  IndexMap get_byte_index() override;
  IndexMap get_block_index();
  IndexMap get_byte_bands() override;

  // --- reading pictures ------------------------------------------------------
  // `alphaBox`: in blend mode, the pixels outside it are fully transparent
  // (see ReadOptions); the result is the same, with less work.
  ImageQ q_from_image(const imaging::Picture& npIm, bool blend = false, int bgValue = 0,
                      std::optional<std::array<int, 4>> alphaBox = std::nullopt);
  ImageQ get_image_q();
  std::optional<bool> alignment_pattern_damaged(const ImageQ& Q);
  PicturePtr resize_for_scan(const PicturePtr& pilIm, std::optional<int> modules = {},
                             std::optional<int> moduleSize = {});
  // The resize steps resize_for_scan takes for a picture; the scan makes them
  // in one pass with the grey conversion.
  std::vector<readback::ScanStep> scan_steps_for(const imaging::Picture& pilIm, std::optional<int> modules = {},
                                                 std::optional<int> moduleSize = {});

  // --- defects, scan check, pictures -----------------------------------------
  std::string scan_pil(const PicturePtr& pilIm);
  // The decode of a picture at its own size, as it is written, without the
  // scan resize, by zbar and zxing-cpp, which must agree; like scan_pil
  // otherwise (a second try turned by a quarter).
  std::string scan_pil_full(const PicturePtr& pilIm);
  void scan_test(const ScanTestOptions& o = {});
  // What scan_test reads, taken now: scan_test is scan_test_job(o).run().
  ScanTestJob scan_test_job(const ScanTestOptions& o = {});
  std::string get_cleaned_dataSymString(const std::string& text);
  DefectsQ get_defects_q(const DefectsQOptions& o);
  // The renderer's form: runs the analysis and hands out defQ.
  std::optional<imaging::Matrix<int>> get_defects_q() override;
  // Before any analysis the lazy form gives none.
  std::optional<DefectNumbers> get_defects_number(bool lazy = false);
  PicturePtr get_image_view(const ImageViewOptions& o = {});
  PicturePtr get_image_view_quick();
  PicturePtr get_image_edit(const ImageEditOptions& o = {});
  PicturePtr get_image_edit_quick();
  imaging::Matrix<int> get_position_markers();
  const imaging::Matrix<int>& get_finder_patterns() override;
  imaging::Matrix<int> get_alignment_patterns() override;

  // --- overlay maximizing ----------------------------------------------------
  // The final overlay size, or none while another call runs.
  std::optional<int> maximize_overlay(const MaximizeOptions& o = {});

  // --- forced modules --------------------------------------------------------
  void force_q_white_clear();
  void force_q_black_clear();
  void force_q_clear();
  void force_q_white_from_overlay();
  void force_q_black_from_overlay();
  void force_q_from_overlay();
  // Picture orientation, 1 on modules the visible overlay covers; none without one.
  std::optional<imaging::Matrix<int>> get_covered_q();

  // --- mask pattern optimisation ---------------------------------------------
  std::optional<PatternTrial> opt_pattern(const SymbolString& data, bool maxi = false);
  std::optional<std::pair<ImageQ, ImageQ>> q_from_overlay_scan();
  // The (dummyfied) data followed by filler bytes behind the terminator, in
  // the terminated format's own header: readers never see them.
  SymbolString filler_variant(const SymbolString& d, const std::string& filler) const;

  // --- middle ground -----------------------------------------------------------
  // Reserve of codewords every block keeps when optimize forces modules.
  static constexpr int MIDDLEGROUND_RESERVE = 2;
  // Keeps the black-and-white picture of how the code should look (none
  // drops it) and returns the very picture.
  PicturePtr import_middleground(const PicturePtr& pilIm);
  // Forces the data modules whose colour differs from the middle ground, as
  // many per block as leave MIDDLEGROUND_RESERVE codewords of correction;
  // takes back the forcings of an earlier optimize first. Nothing without a
  // middle ground.
  void optimize();
  // Takes back exactly the forcings of the last optimize.
  void clear_optimize();
  PicturePtr middleground;
  // Picture orientation, 1 on the modules the last optimize forced.
  std::optional<ModuleMatrix> optimizedDark, optimizedLight;

  // --- state -----------------------------------------------------------------
  std::shared_ptr<pinmask::PinMask> pinWhite() const { return pinWhite_; }
  std::shared_ptr<pinmask::PinMask> pinBlack() const { return pinBlack_; }

  std::shared_ptr<symbolcode::SymbolCode> qr;
  std::optional<int> qrVersion;
  std::optional<int> qrEcl;
  const Format* lastFormat = nullptr;
  std::shared_ptr<coderender::CodeRenderer> renderer;
  std::optional<int> optPattern;
  std::optional<int> optPatternPoints;
  std::optional<int> lastPattern;
  std::optional<ImageQ> _imageQ;
  std::string _imageQRenderId;
  ModuleMatrixPtr Q;
  std::optional<int> forcePattern;
  std::vector<int> patternOrder{0, 1, 2, 3, 4, 5, 6, 7};
  std::optional<bool> maximizeRunning;
  std::optional<SymbolString> data;
  std::optional<LengthTriple> _lengthsGetResult;
  std::optional<std::string> _lengthsGetIds;
  // Index map caches and their keys.
  std::optional<IndexMap> bitIndexQ, byteIndexQ, blockIndexQ, byteBandsQ;
  std::optional<int> bitIndexQrVersion, byteIndexQrVersion, blockIndexQrVersion, blockIndexQrEcl,
      byteBandsQrVersion;
  ImageQ P;
  std::unique_ptr<readback::CodeScanner> zbqr;
  // Defect figures of the last analysis.
  std::optional<bool> alignmentDamaged;
  std::optional<imaging::Matrix<uint8_t>> defectMask, defectByteMask;
  std::optional<int> defectBytes, maxBlockDefects, correctablePerBlock, ecReserve;
  // Function-pattern caches and the project version they were made for.
  std::optional<imaging::Matrix<int>> _lazy_get_position_markers_Q, _lazy_get_finder_patterns_Q,
      _lazy_get_alignment_patterns_Q;
  std::optional<int> _positionMarkersVersion, _finderPatternsVersion, _alignmentPatternsVersion;
  // The trials of the last maximize_overlay run, in order.
  std::vector<SearchTrial> maximizeTrials;
  // The checks as written (rendered in full, read at its own size) of that
  // run, in order; a check that ended in an error fails its size.
  std::vector<SearchTrial> maximizeChecks;
  // How many codes the last opt_pattern built.
  int optPatternTrials = 0;

 private:
  std::shared_ptr<pinmask::PinMask> pinWhite_, pinBlack_;
  const SymbolString& data_or_fail() const;
  bool stale(const imaging::Matrix<int>& m) const;
  std::optional<int> maximize_run(const MaximizeOptions& o);
  // Decodes a grey picture, once more turned when it holds several codes;
  // `written`: the written-size read of both decoders.
  std::string scan_grey(const imaging::Picture& grey, bool written = false);
  // The scan at the scan size or at the picture's own size; with dropAlpha
  // an RGBA picture is read as its RGB bands.
  std::string scan_read(const PicturePtr& pilIm, bool atScanSize, bool dropAlpha);
};

// The application's document (version 3, level L, data "~AABC"), made at the
// first call; appconf::qrI() names the same object from then on.
CodeDocument& q();

// The layers' blend, as the reading in blend mode uses it.
void blend_grey_alpha(imaging::Picture& canvas, const imaging::Picture& greyAlpha);

}  // namespace codedoc
