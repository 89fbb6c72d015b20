// Reading modules from pictures, the defect analysis, the scan check, the
// view and edit pictures and the function-pattern matrices.
#include <algorithm>
#include <map>
#include <set>

#include "backdrop/blend.h"
#include "codedoc/document.h"
#include "imaging/convert.h"
#include "rescale/rescale.h"
#include "symbolcode/constants.h"

namespace codedoc {

namespace {

int prj_int(tools::DotDict& d, const char* key) { return static_cast<int>(d.attr(key).as_int()); }

imaging::Matrix<int> widen(const symbolcode::PatternMap& m) {
  imaging::Matrix<int> out(m.rows(), m.cols());
  for (size_t i = 0; i < out.data().size(); ++i) out.data()[i] = m.data()[i];
  return out;
}

// A quarter turn clockwise.
PicturePtr turn_clockwise(const imaging::Picture& src) {
  imaging::Picture dst(src.mode, src.height, src.width);
  const int b = src.bands();
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x) std::copy_n(src.px(x, y), b, dst.px(src.height - 1 - y, x));
  return imaging::share(std::move(dst));
}

}  // namespace

// The picture layers' own blend, so that a reading over a ground sees what
// the composed picture shows.
void blend_grey_alpha(imaging::Picture& canvas, const imaging::Picture& ga) { backdrop::blend(canvas, ga); }

// --- reading pictures ------------------------------------------------------

ImageQ CodeDocument::q_from_image(const imaging::Picture& npIm, bool blend, int bgValue,
                                  std::optional<std::array<int, 4>> alphaBox) {
  ReadOptions o;
  o.blend = blend;
  o.bgValue = bgValue;
  o.alphaBox = alphaBox;
  if (blend) {
    o.forceQBlack = coderender::read_mask(appconf::qri().attr("forceQBlack"));
    o.forceQWhite = coderender::read_mask(appconf::qri().attr("forceQWhite"));
    o.blendFn = blend_grey_alpha;
  }
  return codedoc::q_from_image(npIm, read_settings(), o);
}

ImageQ CodeDocument::get_image_q() {
  if (!_imageQ || _imageQRenderId != renderer->renderId()) {
    if (!renderer->npImView) throw tools::MyException("get_image_q: the design has no view picture yet.");
    ImageQ q = q_from_image(*renderer->npImView);
    _imageQRenderId = renderer->renderId();
    _imageQ = std::move(q);
  }
  return *_imageQ;
}

std::optional<bool> CodeDocument::alignment_pattern_damaged(const ImageQ& m) {
  auto c = get_last_alignment_center();
  if (!c) return std::nullopt;
  return alignment_window_damaged(m, c->first, &P);
}

namespace {

// The resize steps of the scan preparation: a picture of one pixel a module
// is doubled; larger ones are divided by the smallest of 2, 3, 5 and 7 that
// divides their width (else halved) until a module is at most 7 pixels.
std::vector<readback::ScanStep> scan_steps(int width, int height, int mods, int ms) {
  if (ms == 1) return {{width * 2, height * 2, rescale::NEAREST}};
  std::vector<readback::ScanStep> steps;
  while (width / mods > 7) {
    int f = 2;
    for (int d : {2, 3, 5, 7})
      if (width % d == 0) {
        f = d;
        break;
      }
    width /= f, height /= f;
    steps.push_back({width, height, rescale::LINEAR});
  }
  return steps;
}

}  // namespace

std::vector<readback::ScanStep> CodeDocument::scan_steps_for(const imaging::Picture& pilIm,
                                                             std::optional<int> modules,
                                                             std::optional<int> moduleSize) {
  const int mods = (modules && *modules) ? *modules : get_edge_length_modules().second;
  const int ms = (moduleSize && *moduleSize) ? *moduleSize : get_module_size();
  return scan_steps(pilIm.width, pilIm.height, mods, ms);
}

PicturePtr CodeDocument::resize_for_scan(const PicturePtr& pilIm, std::optional<int> modules,
                                         std::optional<int> moduleSize) {
  if (!pilIm) throw tools::ValueError("cannot resize: no picture given");
  PicturePtr im = pilIm;
  for (const readback::ScanStep& s : scan_steps_for(*pilIm, modules, moduleSize))
    im = rescale::resize(im, {s.width, s.height}, s.filter);
  return im;
}

// --- scan check --------------------------------------------------------------

namespace {
// Decodes a grey picture, once more turned when it holds several codes.
std::string read_grey(readback::CodeScanner& scanner, const imaging::Picture& grey, bool written) {
  auto read = [&](const imaging::Picture& g) {
    return written ? scanner.read_written_size(g).data : scanner.scan_pil(g).data;
  };
  try {
    return read(grey);
  } catch (const ExceptionMultipleCodesFound&) {
    return read(*turn_clockwise(grey));
  }
}
}  // namespace

std::string CodeDocument::scan_grey(const imaging::Picture& grey, bool written) {
  if (!zbqr) zbqr = std::make_unique<readback::CodeScanner>();
  return read_grey(*zbqr, grey, written);
}

std::string CodeDocument::scan_read(const PicturePtr& pilIm, bool atScanSize, bool dropAlpha) {
  if (!pilIm) throw tools::ValueError("scan: no picture given");
  // The resize and the grey conversion are one pass: the grey picture is the
  // one the resized copy would give, without making that copy.
  const std::vector<readback::ScanStep> steps = atScanSize ? scan_steps_for(*pilIm) : std::vector<readback::ScanStep>{};
  // At its own size the picture is read as written, by zbar and zxing-cpp.
  return scan_grey(readback::grey_for_scan(*pilIm, steps, dropAlpha), !atScanSize);
}

std::string CodeDocument::scan_pil(const PicturePtr& pilIm) { return scan_read(pilIm, true, false); }

std::string CodeDocument::scan_pil_full(const PicturePtr& pilIm) { return scan_read(pilIm, false, false); }

std::string CodeDocument::get_cleaned_dataSymString(const std::string& text) { return clean_data_text(fmt, text); }

ScanTestJob CodeDocument::scan_test_job(const ScanTestOptions& o) {
  PicturePtr view = get_image_view({.last = o.last, .quick = o.quick, .maxi = o.maxi});
  // The check reads the view picture as it is seen: laid over white, as a
  // viewer or printer shows an RGBA file (its colours alone would hide
  // modules that are transparent). Only healing needs a copy of its own to
  // paint on.
  PicturePtr pic = view;
  if (o.healAP) {
    imaging::Picture rgb = readback::flatten_over_white(*view);
    renderer->heal_alignment_pattern(rgb);
    pic = imaging::share(std::move(rgb));
  }
  ScanTestJob job;
  job.steps = scan_steps_for(*pic);
  job.picture = std::move(pic);
  // The text the code was made of: wildcards as make_q fills them.
  job.want = get_cleaned_dataSymString(appconf::qri().attr("dataSymString").as_text());
  // A full rendering is the picture as it is written: it must read at its own
  // size too, not only shrunk to the scan size. (A quick rendering lacks the
  // module shapes and the anti-aliasing, so no file ever holds it.)
  job.atWrittenSize = !o.quick;
  return job;
}

void ScanTestJob::run(readback::CodeScanner& scanner, std::stop_token stop) const {
  if (!picture) throw tools::ValueError("scan: no picture given");
  // The resize and the grey conversion are one pass, as in scan_read.
  if (read_grey(scanner, readback::grey_for_scan(*picture, steps, false), false) != want)
    throw ScanCheckFailError("Scan check does not match.");
  if (!atWrittenSize) return;
  if (stop.stop_requested()) throw ScanCheckFailError("Scan check stopped.");
  if (read_grey(scanner, readback::grey_for_scan(*picture, {}, false), true) != want)
    throw ScanCheckFailError("Scan check does not match.");
}

void CodeDocument::scan_test(const ScanTestOptions& o) {
  const ScanTestJob job = scan_test_job(o);
  if (!zbqr) zbqr = std::make_unique<readback::CodeScanner>();
  job.run(*zbqr);
}

// --- defects -----------------------------------------------------------------

DefectsQ CodeDocument::get_defects_q(const DefectsQOptions& o) {
  if (!o.imageQ && !renderer->npImView) return {};
  alignmentDamaged.reset();
  ImageQ readQ;
  const ImageQ* imageQ = o.imageQ;
  if (!imageQ) {
    readQ = get_image_q();
    imageQ = &readQ;
    alignmentDamaged = alignment_pattern_damaged(readQ);
  }
  const ModuleMatrix* codeQ = o.codeQ;
  if (!codeQ) {
    if (!Q) return {};
    codeQ = Q.get();
  }
  if (codeQ->rows() != imageQ->rows() || codeQ->cols() != imageQ->cols())
    throw tools::ValueError("code and image matrices differ in size");
  const imaging::Matrix<uint8_t> defective = defect_matrix(*codeQ, *imageQ);
  const IndexMap block = get_block_index();
  const IndexMap byte = get_byte_index();

  // Codewords holding a defect; modules outside every codeword (finder,
  // timing, format) hold no codeword and count for none.
  std::set<int> H;
  for (size_t i = 0; i < defective.data().size(); ++i)
    if (defective.data()[i] && byte.data()[i] >= 0) H.insert(byte.data()[i]);
  imaging::Matrix<int> dq(codeQ->rows(), codeQ->cols(), 0);
  imaging::Matrix<uint8_t> byteMask(codeQ->rows(), codeQ->cols(), 0);
  std::map<int, std::set<int>> perBlock;
  for (size_t i = 0; i < dq.data().size(); ++i) {
    if (H.count(byte.data()[i])) {
      byteMask.data()[i] = 1;
      dq.data()[i] = 2;
      perBlock[block.data()[i]].insert(byte.data()[i]);
    }
  }
  int maxBlock = 0;
  for (auto& [b, s] : perBlock)
    if (b >= 0) maxBlock = std::max(maxBlock, static_cast<int>(s.size()));
  for (size_t i = 0; i < dq.data().size(); ++i)
    if (defective.data()[i]) dq.data()[i] = 1;

  defectMask = defective;
  defectByteMask = std::move(byteMask);
  defQ = dq;
  defectBytes = static_cast<int>(H.size());
  maxBlockDefects = maxBlock;
  const int v = prj_int(appconf::qr(), "version"), l = prj_int(appconf::qr(), "ecl");
  if (v < 1 || v > 40 || l < 0 || l > 3) throw tools::ValueError("no correction capacity for this version and level");
  correctablePerBlock = symbolcode::CORRECTABLE_PER_BLOCK[static_cast<size_t>(v - 1)][static_cast<size_t>(l)];
  ecReserve = *correctablePerBlock - *maxBlockDefects;
  return {defQ, defectBytes, maxBlockDefects, correctablePerBlock, alignmentDamaged};
}

std::optional<imaging::Matrix<int>> CodeDocument::get_defects_q() { return get_defects_q(DefectsQOptions{}).defQ; }

std::optional<DefectNumbers> CodeDocument::get_defects_number(bool lazy) {
  DefectsQ d;
  if (lazy) d = {defQ, defectBytes, maxBlockDefects, correctablePerBlock, alignmentDamaged};
  else d = get_defects_q(DefectsQOptions{});
  if (!d.defQ) return std::nullopt;
  DefectNumbers n;
  n.defectModules = static_cast<int>(std::count(d.defQ->data().begin(), d.defQ->data().end(), 1));
  n.defectBytes = d.defectBytes.value_or(0);
  n.maxBlockDefects = d.maxBlockDefects.value_or(0);
  n.correctablePerBlock = d.correctablePerBlock.value_or(0);
  n.alignmentDamaged = d.alignmentDamaged;
  return n;
}

// --- pictures ----------------------------------------------------------------

PicturePtr CodeDocument::get_image_view(const ImageViewOptions& o) {
  if (!is_size_ok()) throw ExceptionCodeTooLarge("Code is too big (pixels).");
  if (o.last && renderer->imBPix) return renderer->imBPix;
  const int mask = prj_int(appconf::qr(), "maskPattern");
  const bool optimised = mask == appconf::MASK_OPT_A || mask == appconf::MASK_OPT_B;
  if ((!o.Q && !Q) || o.forceMake || (o.maxi && optimised)) make_q({.maxi = o.maxi});
  const ModuleMatrix& m = o.Q ? *o.Q : *Q;
  return renderer->to_rgba_image(m, o.quick);
}

PicturePtr CodeDocument::get_image_view_quick() { return get_image_view({.quick = true}); }

PicturePtr CodeDocument::get_image_edit(const ImageEditOptions& o) {
  if (!Q || o.forceMake) make_q();
  return renderer->to_rgb_image(*Q, false, o.recycle);
}

PicturePtr CodeDocument::get_image_edit_quick() {
  if (!Q) return renderer->to_rgb_image(tools::Value());  // fails: no matrix to draw
  return renderer->to_rgb_image(*Q);
}

// A cached pattern made for another symbol size (the project's version and
// the document's may differ for a moment) would be read out of bounds.
bool CodeDocument::stale(const imaging::Matrix<int>& m) const { return m.rows() != qr->module_count; }

imaging::Matrix<int> CodeDocument::get_position_markers() {
  const int v = prj_int(appconf::qr(), "version");
  if (!_lazy_get_position_markers_Q || _positionMarkersVersion != v || stale(*_lazy_get_position_markers_Q)) {
    _lazy_get_position_markers_Q = widen(qr->get_position_markers());
    _positionMarkersVersion = v;
  }
  return *_lazy_get_position_markers_Q;
}

const imaging::Matrix<int>& CodeDocument::get_finder_patterns() {
  const int v = prj_int(appconf::qr(), "version");
  if (!_lazy_get_finder_patterns_Q || _finderPatternsVersion != v || stale(*_lazy_get_finder_patterns_Q)) {
    _lazy_get_finder_patterns_Q = widen(qr->get_finder_patterns());
    _finderPatternsVersion = v;
  }
  return *_lazy_get_finder_patterns_Q;
}

imaging::Matrix<int> CodeDocument::get_alignment_patterns() {
  const int v = prj_int(appconf::qr(), "version");
  if (!_lazy_get_alignment_patterns_Q || _alignmentPatternsVersion != v || stale(*_lazy_get_alignment_patterns_Q)) {
    imaging::Matrix<int> a = widen(qr->get_alignment_patterns());
    const imaging::Matrix<int> f = get_finder_patterns();
    for (size_t i = 0; i < a.data().size(); ++i)
      if (f.data()[i] == 0 || f.data()[i] == 1) a.data()[i] = -1;
    _lazy_get_alignment_patterns_Q = rotate_matrix(a, 1);
    _alignmentPatternsVersion = v;
  }
  return *_lazy_get_alignment_patterns_Q;
}

}  // namespace codedoc
