// Construction, the settings key and the small array helpers of the renderer.
#include <cstring>

#include "appconf/appconf.h"
#include "coderender/coderender.h"
#include "backdrop/backdrop.h"
#include "tools/ids.h"

namespace coderender {

CodeRenderer::CodeRenderer(RenderDocument* doc) : qrI(doc) {
  viewIds = tools::new_ids();
  alignment_positions = qrI->get_alignment_pattern_positions();
}

std::string CodeRenderer::settings_key() {
  tools::ChangeKey key;
  key.s += "a" + qrI->ids;
  auto& ws = appconf::ws();
  key.s += "f";
  key.s += ws.overlay ? ws.overlay->get_ids() : std::string("None");
  auto mask = [&](const std::shared_ptr<ForcedMask>& m) { key.s += "a" + (m ? m->mask_ids() : "None"); };
  mask(qrI->iForceQBlack);
  mask(qrI->iForceQWhite);
  key.add_ids(ws.backdropFg.get());
  key.add_ids(ws.backdropBg.get());

  auto take = [&](tools::DotDict& group, const char* name, int& copy) {
    const tools::Value& v = group.attr(name);
    key.add_hash(v);
    copy = static_cast<int>(v.as_int());
  };
  // Every render step places modules at the border offset: a negative one
  // (a project file can hold it) would paint outside the picture. Refused
  // before it is copied, so the steps never see it.
  if (const int64_t bo = appconf::qr().attr("borderOffsetModules").as_int(); bo < 0)
    throw tools::ValueError("the border of " + std::to_string(bo) +
                            " modules (borderOffsetModules) must not be negative");
  take(appconf::qr(), "borderOffsetModules", borderOffsetModules);
  take(appconf::qr(), "moduleSizePixels", moduleSizePixels);
  take(appconf::qri(), "shrinkMod", shrinkMod);
  take(appconf::qri(), "bevelMod", bevelMod);
  take(appconf::qri(), "bevelAll", bevelAll);
  take(appconf::qri(), "roundAllFSize", roundAllFSize);
  take(appconf::qri(), "antiAlias", antiAlias);
  take(appconf::qri(), "modifyTargetMarkers", modifyTargetMarkers);
  take(appconf::qri(), "drawMg", drawMg);
  take(appconf::qri(), "hideBytes", hideBytes);
  return key.get();
}

bool CodeRenderer::is_up_to_date() {
  currentIds = settings_key();
  return ids && *currentIds == *ids;
}

namespace {
Matrix<int> mask_matrix(const tools::Value& v) {
  if (v.is(tools::Kind::Array)) return v.as_array()->to_matrix<int>();
  if (v.is(tools::Kind::List)) {
    const auto& rows = v.as_list();
    int cols = 0;
    for (const auto& r : rows) cols = std::max(cols, static_cast<int>(r.as_list().size()));
    // Entries a short row lacks force nothing.
    Matrix<int> m(static_cast<int>(rows.size()), cols, 0);
    for (int i = 0; i < m.rows(); ++i) {
      const auto& r = rows[static_cast<size_t>(i)].as_list();
      for (size_t j = 0; j < r.size(); ++j) m(i, static_cast<int>(j)) = static_cast<int>(r[j].as_int());
    }
    return m;
  }
  throw tools::TypeError(std::string("forced mask must be an array, not ") + v.type_name());
}

// Calls f(plain, tiled, n) for every row of every tile of an edge (l*t) square:
// the byte offsets of the row in the plain layout and in the l x l x t x t one,
// and its length in bytes.
template <class F>
void for_each_tile_row(int64_t l, int64_t t, size_t es, F f) {
  const int64_t edge = l * t;
  for (int64_t p = 0; p < l; ++p)
    for (int64_t q = 0; q < l; ++q)
      for (int64_t u = 0; u < t; ++u)
        f(static_cast<size_t>((p * t + u) * edge + q * t) * es, static_cast<size_t>(((p * l + q) * t + u) * t) * es,
          static_cast<size_t>(t) * es);
}
}  // namespace

std::optional<Matrix<int>> read_mask(const tools::Value& v, int n) {
  if (v.is_none()) return std::nullopt;
  Matrix<int> m = mask_matrix(v);
  if (m.rows() < n || m.cols() < n)
    throw tools::ValueError("forced mask of " + std::to_string(m.rows()) + " x " + std::to_string(m.cols()) +
                            " entries is smaller than the symbol of " + std::to_string(n) + " modules");
  return m;
}

imaging::Array to_tiles(const imaging::Array& A, int t) {
  if (A.shape.size() != 2 || t <= 0 || A.shape[0] != A.shape[1] || A.shape[0] % t != 0)
    throw tools::ValueError("to_tiles: the array must be square with an edge that is a multiple of the tile edge");
  const int64_t l = A.shape[0] / t;
  const size_t es = imaging::dtype_size(A.dtype);
  imaging::Array X;
  X.dtype = A.dtype;
  X.shape = {l, l, t, t};
  X.bytes.resize(A.bytes.size());
  for_each_tile_row(l, t, es, [&](size_t plain, size_t tiled, size_t n) {
    std::memcpy(X.bytes.data() + tiled, A.bytes.data() + plain, n);
  });
  return X;
}

imaging::Array from_tiles(const imaging::Array& X) {
  if (X.shape.size() != 4 || X.shape[0] != X.shape[1] || X.shape[2] != X.shape[3])
    throw tools::ValueError("from_tiles: the grid and its tiles must be square");
  const int64_t l = X.shape[0], t = X.shape[2], edge = l * t;
  const size_t es = imaging::dtype_size(X.dtype);
  imaging::Array A;
  A.dtype = X.dtype;
  A.shape = {edge, edge};
  A.bytes.resize(X.bytes.size());
  for_each_tile_row(l, t, es, [&](size_t plain, size_t tiled, size_t n) {
    std::memcpy(A.bytes.data() + plain, X.bytes.data() + tiled, n);
  });
  return A;
}

}  // namespace coderender
