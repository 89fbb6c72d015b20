// The middle ground: a black-and-white picture of how the user wants the
// code to look. optimize forces the data modules whose colour differs from
// it, as many as the error correction can carry while every block keeps a
// reserve of MIDDLEGROUND_RESERVE codewords; clear_optimize takes exactly
// those forcings back and leaves the user's own.
#include <set>

#include "codedoc/document.h"
#include "imaging/convert.h"
#include "imaging/resize.h"

namespace codedoc {

namespace {

// 1 dark, -1 light, 0 no wish, per module of the symbol in picture
// orientation: the picture is stretched over the whole code picture (quiet
// zone included); a module wishes for a colour when most of its pixels are
// opaque, the colour being that of their mean grey.
imaging::Matrix<int8_t> wished_modules(const imaging::Picture& mg, int n, int border, int s) {
  const int side = (n + 2 * border) * s;
  const imaging::Picture la =
      imaging::resize_extent(imaging::convert(mg, imaging::Mode::LA), side, side, imaging::NEAREST);
  imaging::Matrix<int8_t> wish(n, n, 0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      long long sum = 0, opaque = 0;
      for (int y = (border + i) * s; y < (border + i + 1) * s; ++y)
        for (int x = (border + j) * s; x < (border + j + 1) * s; ++x) {
          const uint8_t* p = la.px(x, y);
          if (p[1] < 128) continue;
          sum += p[0];
          ++opaque;
        }
      if (2 * opaque <= static_cast<long long>(s) * s) continue;
      wish(i, j) = sum < 128 * opaque ? 1 : -1;
    }
  return wish;
}

}  // namespace

PicturePtr CodeDocument::import_middleground(const PicturePtr& pilIm) {
  middleground = pilIm;
  return pilIm;
}

void CodeDocument::optimize() {
  if (!middleground) return;
  clear_optimize();
  if (!Q) make_q();
  get_image_view();
  auto numbers = get_defects_number();
  if (!numbers) return;
  const ImageQ shown = get_image_q();
  const auto [n, withBorder] = get_edge_length_modules();
  const int border = (withBorder - n) / 2;
  const ImageQ wish = rotate_matrix(wished_modules(*middleground, n, border, get_module_size()), -1);
  const IndexMap byte = get_byte_index();
  const IndexMap block = get_block_index();
  const ModuleMatrix& code = *Q;

  // Codewords already damaged, per block: forcing more of their modules
  // costs nothing.
  const imaging::Matrix<uint8_t> defective = defect_matrix(code, shown);
  std::set<int> damaged;
  std::map<int, int> perBlock;
  for (size_t i = 0; i < defective.data().size(); ++i)
    if (defective.data()[i] && byte.data()[i] >= 0 && damaged.insert(byte.data()[i]).second)
      ++perBlock[block.data()[i]];
  const int allowed = numbers->correctablePerBlock - MIDDLEGROUND_RESERVE;

  ModuleMatrix dark(n, n, 0), light(n, n, 0);
  auto take = [&](size_t i) {
    (wish.data()[i] == 1 ? dark : light).data()[i] = 1;
  };
  std::vector<size_t> costly;
  for (size_t i = 0; i < wish.data().size(); ++i) {
    if (byte.data()[i] < 0 || wish.data()[i] == 0) continue;
    const bool wantDark = wish.data()[i] == 1;
    if (wantDark == (code.data()[i] == 1) || shown.data()[i] == wish.data()[i]) continue;
    if (damaged.count(byte.data()[i]))
      take(i);
    else
      costly.push_back(i);
  }
  for (size_t i : costly) {
    const int b = byte.data()[i];
    if (!damaged.count(b)) {
      if (perBlock[block.data()[i]] >= allowed) continue;
      damaged.insert(b);
      ++perBlock[block.data()[i]];
    }
    take(i);
  }

  // The masks are kept in picture orientation; only modules not forced yet
  // are recorded, so that clear_optimize leaves the user's forcings alone.
  const ModuleMatrix darkP = rotate_matrix(dark, 1), lightP = rotate_matrix(light, 1);
  pinBlack_->prep();
  pinWhite_->prep();
  ModuleMatrix madeDark(n, n, 0), madeLight(n, n, 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      if (darkP(y, x) && !pinBlack_->is_forced(x, y)) {
        pinWhite_->set_module(x, y, false);
        pinBlack_->set_module(x, y, true);
        madeDark(y, x) = 1;
      }
      if (lightP(y, x) && !pinWhite_->is_forced(x, y)) {
        pinBlack_->set_module(x, y, false);
        pinWhite_->set_module(x, y, true);
        madeLight(y, x) = 1;
      }
    }
  optimizedDark = std::move(madeDark);
  optimizedLight = std::move(madeLight);
}

void CodeDocument::clear_optimize() {
  auto undo = [](std::optional<ModuleMatrix>& made, pinmask::PinMask& mask) {
    if (!made) return;
    mask.prep();
    for (int y = 0; y < made->rows(); ++y)
      for (int x = 0; x < made->cols(); ++x)
        if ((*made)(y, x)) mask.set_module(x, y, false);
    made.reset();
  };
  undo(optimizedDark, *pinBlack_);
  undo(optimizedLight, *pinWhite_);
}

}  // namespace codedoc
