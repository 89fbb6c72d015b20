// Layer composition: foreground and background pictures, defect marks,
// anti-aliasing and the overlay, on a copy of the module bitmap.
#include "appconf/appconf.h"
#include "coderender/coderender.h"
#include "backdrop/backdrop.h"
#include "backdrop/blend.h"

namespace coderender {

namespace {

void check_layer(const Picture& img, const Picture& layer) {
  if (layer.width != img.width || layer.height != img.height || layer.bands() != 4 || img.bands() != 4)
    throw tools::ValueError("compose_layers: a picture layer must be RGBA and as large as the code picture");
}

}  // namespace

Picture CodeRenderer::compose_layers(const Picture& codeIm, const ComposeOptions& o) {
  Picture img = codeIm;
  const int E = img.height;
  auto& ws = appconf::ws();

  // Which pixels are dark and which light is read from the module bitmap
  // alone, before any layer is put in: a picture's colour (a red of 255 in
  // the dark picture, say) never turns a dark module into a light one.
  const bool fg = o.withForeground && ws.backdropFg, bg = o.withBackground && ws.backdropBg;
  if (fg || bg) {
    const size_t N = static_cast<size_t>(img.width) * img.height;
    const int bands = img.bands();
    if (fg) {
      if (auto F = ws.backdropFg->get(E)) {
        check_layer(img, *F);
        // The dark picture is laid over the dark module, so the module stays
        // dark (and opaque) wherever the picture is transparent.
        Picture laid = img;
        backdrop::blend(laid, *F);
        for (size_t k = 0; k < N; ++k)
          if (codeIm.data[bands * k] == 0) std::copy_n(laid.data.data() + 4 * k, 4, img.data.data() + 4 * k);
      }
    }
    if (bg) {
      if (auto B = ws.backdropBg->get(E)) {
        check_layer(img, *B);
        for (size_t k = 0; k < N; ++k)
          if (codeIm.data[bands * k] == 255) std::copy_n(B->data.data() + 4 * k, 4, img.data.data() + 4 * k);
      }
    }
  }

  if (o.markDefects && !(o.quick && qrI->defQ)) {
    std::optional<Matrix<int>> D = qrI->get_defects_q();
    if (D) {
      const Picture P = modules_to_pixels(*D);
      if (P.width != img.width || P.height != img.height || img.bands() < 3)
        throw tools::ValueError("compose_layers: the defect matrix does not fit the code picture");
      static const uint8_t tint[3] = {150, 50, 50};
      const int bands = img.bands();
      const size_t N = static_cast<size_t>(img.width) * img.height;
      for (size_t k = 0; k < N; ++k) {
        if (P.data[k] != 1) continue;
        uint8_t* p = img.data.data() + bands * k;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] >> 1) + (tint[c] >> 1));
      }
    }
  }

  if (!o.quick && o.withAntiAlias && antiAlias != 0) img = anti_alias(std::move(img));

  if (o.overlayMode && ws.overlay && appconf::qri().attr("overlaySizeX").as_int() != 0) {
    // Hold the overlay: prepare or merge must not lose it midway.
    std::shared_ptr<logolayer::Overlay> ov = ws.overlay;
    ov->prepare();
    ov->merge(img, o.overlayMode);
  }
  return img;
}

}  // namespace coderender
