/*
 * Scales 8-bit pictures to a new size by nearest or bilinear sampling, either whole or as one
 * window of a larger output. Each entry point checks its sizes, works out which source positions
 * every output column and row reads, and hands them to a shared row loop. The windowed path
 * repeats the position arithmetic of the full one in wider integers, so a change to one formula
 * has to be made in both.
 */
#include "imaging/resize.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "tools/errors.h"

namespace imaging {

// A tap holds two neighbouring source indices a and b and the weight f of b. With src 4 and dst 2,
// x = 1 gives s = 1.5 * 4 / 2 - 0.5 = 2.5, so a = 2, b = 3 and f = 0.5.
std::vector<BilinearTap> bilinear_taps(int src, int dst) {
  std::vector<BilinearTap> taps(static_cast<size_t>(dst));
  for (int x = 0; x < dst; ++x) {
    // Sample point in source pixel-centre coordinates.
    double s = ((x + 0.5) * src) / dst - 0.5;
    double fl = std::floor(s);
    int i = static_cast<int>(fl);
    BilinearTap& t = taps[static_cast<size_t>(x)];
    t.f = s - fl;
    // The indices are clamped but f is not. With src 2 and dst 4, x = 0 gives s = -0.25, so i = -1
    // and f = 0.75; a and b both become 0, and the weight has no effect.
    t.a = i < 0 ? 0 : (i >= src ? src - 1 : i);
    t.b = i + 1 < 0 ? 0 : (i + 1 >= src ? src - 1 : i + 1);
  }
  return taps;
}

namespace {

// The output rows by nearest sampling: `col` holds each output column's source
// offset in bytes, `row(y)` each output row's source row.
template <class Row>
void nearest_rows(const Picture& src, Picture& out, const std::vector<size_t>& col, Row row) {
  const int nb = src.bands();
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* srow = src.px(0, row(y));
    uint8_t* o = out.px(0, y);
    for (int x = 0; x < out.width; ++x)
      for (int k = 0; k < nb; ++k) *o++ = srow[col[static_cast<size_t>(x)] + k];
  }
}

// The output rows by bilinear sampling with the taps of its columns and rows.
void bilinear_rows(const Picture& src, Picture& out, const std::vector<BilinearTap>& xt,
                   const std::vector<BilinearTap>& yt) {
  const int nb = src.bands();
  for (int y = 0; y < out.height; ++y) {
    const BilinearTap& ty = yt[static_cast<size_t>(y)];
    const uint8_t* r0 = src.px(0, ty.a);
    const uint8_t* r1 = src.px(0, ty.b);
    uint8_t* o = out.px(0, y);
    for (int x = 0; x < out.width; ++x) {
      const BilinearTap& tx = xt[static_cast<size_t>(x)];
      const size_t ia = static_cast<size_t>(tx.a) * nb, ib = static_cast<size_t>(tx.b) * nb;
      for (int k = 0; k < nb; ++k) {
        // The bytes promote to int, so the difference may be negative. Values 10 and 20 at tx.f
        // 0.25 give 12.5; with 30 below and ty.f 0.5, v is 21.25 and is stored as 21.
        double top = r0[ia + k] + (r0[ib + k] - r0[ia + k]) * tx.f;
        double bottom = r1[ia + k] + (r1[ib + k] - r1[ia + k]) * tx.f;
        double v = top + (bottom - top) * ty.f;
        *o++ = static_cast<uint8_t>(std::floor(v + 0.5));
      }
    }
  }
}

}  // namespace

Picture resize_extent(const Picture& src, int width, int height, Filter filter) {
  if (width < 1 || height < 1)
    throw tools::ValueError("cannot resize a picture to " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels: each side needs at least 1 pixel");
  if (src.width < 1 || src.height < 1) throw tools::ValueError("cannot resize an empty picture");
  const int nb = src.bands();
  Picture out(src.mode, width, height);
  const long long w = src.width, h = src.height;

  if (filter == Filter::NEAREST) {
    std::vector<size_t> col(static_cast<size_t>(width));
    // Picks the source pixel under the centre of the output pixel, in integers: from 4 columns to
    // 2, x = 0 and 1 read columns 1 and 3. As 2x + 1 is below 2 * width, the index stays below w.
    for (int x = 0; x < width; ++x) col[static_cast<size_t>(x)] = static_cast<size_t>(((2LL * x + 1) * w) / (2LL * width)) * nb;
    nearest_rows(src, out, col, [&](int y) { return static_cast<int>(((2LL * y + 1) * h) / (2LL * height)); });
    return out;
  }

  bilinear_rows(src, out, bilinear_taps(src.width, width), bilinear_taps(src.height, height));
  return out;
}

namespace {

// The bilinear taps of the output positions first .. first + count - 1; each
// one the tap that bilinear_taps(src, dst) gives at that position. Every
// int64_t below 2^53 is a double exactly, so the arithmetic is the same.
std::vector<BilinearTap> bilinear_taps_window(int src, int64_t dst, int64_t first, int count) {
  std::vector<BilinearTap> taps(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    const int64_t x = first + k;
    double s = ((static_cast<double>(x) + 0.5) * src) / static_cast<double>(dst) - 0.5;
    double fl = std::floor(s);
    int64_t i = static_cast<int64_t>(fl);
    BilinearTap& t = taps[static_cast<size_t>(k)];
    t.f = s - fl;
    t.a = static_cast<int>(i < 0 ? 0 : (i >= src ? src - 1 : i));
    t.b = static_cast<int>(i + 1 < 0 ? 0 : (i + 1 >= src ? src - 1 : i + 1));
  }
  return taps;
}

// The source index ((2x + 1)·n) div (2N) of nearest sampling; the product
// outgrows 64 bits for sides near 2^48.
int nearest_index(int64_t x, int n, int64_t N) {
  // For a position inside the output 2x + 1 is below 2N, so the quotient is below n and fits an
  // int.
  const unsigned __int128 num = static_cast<unsigned __int128>(2 * x + 1) * static_cast<unsigned>(n);
  return static_cast<int>(num / static_cast<unsigned __int128>(2 * N));
}

}  // namespace

Picture resize_extent_window(const Picture& src, int64_t width, int64_t height, const Window& win, Filter filter) {
  constexpr int64_t kMaxSide = int64_t{1} << 48;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    throw tools::ValueError("cannot resize a picture to " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels: each side needs 1 to 2^48 pixels");
  if (src.width < 1 || src.height < 1) throw tools::ValueError("cannot resize an empty picture");
  // Comparing with width - win.width avoids the sum win.x + win.width, which could overflow. A
  // window wider than the output makes the difference negative and is refused even at x = 0.
  if (win.x < 0 || win.y < 0 || win.width < 0 || win.height < 0 || win.x > width - win.width ||
      win.y > height - win.height)
    throw tools::ValueError("the window " + std::to_string(win.width) + " x " + std::to_string(win.height) + " at (" +
                            std::to_string(win.x) + ", " + std::to_string(win.y) + ") lies outside the output of " +
                            std::to_string(width) + " x " + std::to_string(height) + " pixels");
  const int nb = src.bands();
  Picture out(src.mode, win.width, win.height);

  if (filter == Filter::NEAREST) {
    std::vector<size_t> col(static_cast<size_t>(win.width));
    for (int x = 0; x < win.width; ++x)
      col[static_cast<size_t>(x)] = static_cast<size_t>(nearest_index(win.x + x, src.width, width)) * nb;
    nearest_rows(src, out, col, [&](int y) { return nearest_index(win.y + y, src.height, height); });
    return out;
  }

  bilinear_rows(src, out, bilinear_taps_window(src.width, width, win.x, win.width),
                bilinear_taps_window(src.height, height, win.y, win.height));
  return out;
}

}  // namespace imaging
