// CodeRenderer: turns the module matrix of a design document and the design
// settings into the view picture (RGBA: shaped modules, picture layers,
// anti-aliasing, overlay) and the edit picture (RGB: coloured tiles, defect
// marks, overlay at half strength), each cached under a settings key.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "coderender/tiles.h"
#include "imaging/types.h"
#include "logolayer/logolayer.h"
#include "tools/value.h"

namespace coderender {

using imaging::Matrix;
using imaging::Picture;

// A forced-module mask object of the design document, as the renderer sees
// it: its change id goes into the settings key, and prep() is called before
// forced modules are drawn. The masks themselves are the settings
// prj.qri.forceQBlack / forceQWhite.
class ForcedMask {
 public:
  virtual ~ForcedMask() = default;
  // Changes whenever the mask changes.
  virtual std::string mask_ids() const = 0;
  virtual void prep() = 0;
};

// Any mask type with a text member `ids` and a method prep(), seen as a
// ForcedMask (the document hands its mask objects to the renderer this way).
template <class M>
class ForcedMaskOf : public ForcedMask {
 public:
  explicit ForcedMaskOf(std::shared_ptr<M> m) : mask(std::move(m)) {}
  std::string mask_ids() const override { return mask->ids; }
  void prep() override { mask->prep(); }
  std::shared_ptr<M> mask;
};
template <class M>
std::shared_ptr<ForcedMask> forced_mask(std::shared_ptr<M> m) {
  if (!m) return nullptr;
  return std::make_shared<ForcedMaskOf<M>>(std::move(m));
}

// What the renderer needs of the design document. The document derives from
// it (and from appconf::DocumentBase); tests use fakes.
class RenderDocument : public logolayer::OverlayDocument {
 public:
  // Smallest share of the module square, in per cent, that a shrunk or
  // bevelled module keeps.
  static constexpr int MINMODULEPERCENT = 30;

  // The document's change id: "None" after set_params, a fresh id after every
  // data_set and make_q.
  std::string ids = "None";
  std::shared_ptr<ForcedMask> iForceQBlack;
  std::shared_ptr<ForcedMask> iForceQWhite;
  // Written by module_bitmap at every shaping run.
  std::optional<int> shrankMod;
  std::optional<int> bevelledMod;
  // Stored by get_defects_q; absent before its first run.
  std::optional<Matrix<int>> defQ;

  // (n, n + 2 x border) in modules.
  virtual std::pair<int, int> get_edge_length_modules() = 0;
  virtual std::vector<int> get_alignment_pattern_positions() = 0;
  // n x n, picture orientation: 0 or more on alignment-pattern modules, -1 elsewhere.
  virtual Matrix<int> get_alignment_patterns() = 0;
  // n x n copies, symbol orientation, -1 where no codeword lies.
  virtual Matrix<int> get_byte_index() = 0;
  virtual Matrix<int> get_byte_bands() = 0;
  // n x n, symbol orientation: 1 at the dark finder modules.
  virtual const Matrix<int>& get_finder_patterns() = 0;
  // Runs the defect analysis (storing defQ and its figures) and returns the
  // defect matrix (symbol orientation, 1 at defective modules), or none when
  // no view picture exists yet.
  virtual std::optional<Matrix<int>> get_defects_q() = 0;
};

// Module functions, in the number type of their arguments.
template <class T>
T distance_squared(T x1, T y1, T x2, T y2) {
  return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
}
template <class T>
std::pair<T, T> rotate_point_90(T x, T y, T n) {
  return {n - 1 - y, x};
}
template <class T>
std::pair<T, T> rotate_point_270(T x, T y, T n) {
  return {y, n - 1 - x};
}

// The matrix turned a quarter turn counter-clockwise: R[i][j] = Q[j][n-1-i].
template <class T>
Matrix<T> rotate_ccw(const Matrix<T>& Q) {
  const int n = Q.rows();
  Matrix<T> R(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) R(i, j) = Q(j, n - 1 - i);
  return R;
}

// A square array of edge l*t as an l x l x t x t grid of tiles and back.
imaging::Array to_tiles(const imaging::Array& A, int t);
imaging::Array from_tiles(const imaging::Array& X);
inline imaging::Array split_module_blocks(const imaging::Array& A, int t) { return to_tiles(A, t); }
inline imaging::Array join_module_blocks(const imaging::Array& X) { return from_tiles(X); }

struct BitmapOptions {
  int showBands = 0;
  int lightValue = 255;
  int shapedModules = 0;
  int hideBytes = 0;
  int ignoredFlag = 0;
  int applyForced = 1;
  int planes = 4;
  bool quick = false;
};

struct ComposeOptions {
  int overlayMode = 0;
  int ignoredMode = 0;
  int withForeground = 0;
  int withBackground = 0;
  int markDefects = 0;
  int ignoredSwitch = 0;
  int withAntiAlias = 0;
  bool quick = false;
  bool recycle = false;
};

class CodeRenderer {
 public:
  explicit CodeRenderer(RenderDocument* qrI);

  RenderDocument* qrI;
  ModuleTileSet moduleTileSet;
  std::string viewIds;
  std::vector<int> alignment_positions;
  std::optional<std::string> ids;
  std::optional<std::string> currentIds;
  std::optional<bool> editStale;
  imaging::PicturePtr imBPix;
  imaging::PicturePtr npImView;  // the composed view pixels (the same picture as imBPix)
  imaging::PicturePtr imEdit;
  std::optional<Picture> editBitmap;
  // Copies of the render settings, taken by settings_key (0 before the first).
  int borderOffsetModules = 0, moduleSizePixels = 0, shrinkMod = 0, bevelMod = 0, bevelAll = 0,
      roundAllFSize = 0, antiAlias = 0, modifyTargetMarkers = 0, drawMg = 0, hideBytes = 0;

  // The design document's name for viewIds.
  const std::string& renderId() const { return viewIds; }

  // --- settings key --------------------------------------------------------
  std::string settings_key();
  bool is_up_to_date();

  // --- output pictures -----------------------------------------------------
  imaging::PicturePtr to_rgba_image(const Matrix<int>& Q, bool quick = false);
  imaging::PicturePtr to_rgb_image(const Matrix<int>& Q, bool quick = false, bool recycle = false);
  // The same for a dynamic value: anything but a two-dimensional array fails
  // with "wrong input type Q: ".
  imaging::PicturePtr to_rgb_image(const tools::Value& Q, bool quick = false, bool recycle = false);
  template <class T>
  imaging::PicturePtr to_rgba_image(const Matrix<T>& Q, bool quick = false) {
    return to_rgba_image(convert(Q), quick);
  }
  template <class T>
  imaging::PicturePtr to_rgb_image(const Matrix<T>& Q, bool quick = false, bool recycle = false) {
    return to_rgb_image(convert(Q), quick, recycle);
  }

  // --- module bitmap ---------------------------------------------------------
  Picture module_bitmap(const Matrix<int>& Q, const BitmapOptions& o = {});
  // Module matrix (symbol orientation) to an E x E one-plane picture, border 0.
  Picture modules_to_pixels(const Matrix<int>& Q);

  // --- patterns --------------------------------------------------------------
  void draw_alignment_patterns(Picture& npIm, bool lastOnly = false);
  void draw_forced_modules(Picture& npIm);

  // --- layers ----------------------------------------------------------------
  Picture compose_layers(const Picture& codeIm, const ComposeOptions& o = {});

  // --- shapes and filters ----------------------------------------------------
  std::pair<Matrix<uint8_t>, int> shrink_modules(std::optional<Matrix<uint8_t>> moduleMask = {},
                                                 std::optional<int> shrinkPx = {});
  Matrix<uint8_t> box_filter(const Matrix<uint8_t>& npArr, double factor = 1.7);
  std::pair<Matrix<uint8_t>, int> bevel_modules(std::optional<Matrix<uint8_t>> moduleMask = {},
                                                std::optional<int> amount = {});
  // `border` is accepted and not used.
  Picture round_filter(const Picture& npArr, std::optional<int> border = {}, std::optional<int> filterSize = {},
                       int threshold = 100);
  Picture round_modules(std::optional<Picture> npIm = {}, std::optional<int> amount = {},
                        std::optional<int> filterSize = {});
  Picture anti_alias(Picture npIm);
  // Values to an inverted grey scale (largest 0, zero 255); shifts Q in place
  // when its smallest value is negative.
  Matrix<uint8_t> normalize_range(Matrix<double>& Q);

  // --- healing ---------------------------------------------------------------
  Picture& heal_alignment_pattern(Picture& pilIm);

 private:
  template <class T>
  static Matrix<int> convert(const Matrix<T>& Q) {
    Matrix<int> m(Q.rows(), Q.cols());
    for (size_t i = 0; i < m.data().size(); ++i) m.data()[i] = static_cast<int>(Q.data()[i]);
    return m;
  }
  int modules() { return qrI->get_edge_length_modules().first; }
  int shrank() const { return qrI->shrankMod.value_or(0); }
};

// A forced mask setting (prj.qri.forceQBlack/forceQWhite): none, or the
// table as a matrix (a two-dimensional array or a list of rows). A table
// smaller than n x n fails with ValueError.
std::optional<Matrix<int>> read_mask(const tools::Value& v, int n = 0);

}  // namespace coderender
