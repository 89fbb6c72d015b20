// The two entry points: view and edit pictures, each cached under the
// settings key of the last fresh view picture.
#include "appconf/appconf.h"
#include "coderender/coderender.h"
#include "tools/ids.h"

namespace coderender {

imaging::PicturePtr CodeRenderer::to_rgba_image(const Matrix<int>& Q, bool quick) {
  if (is_up_to_date()) return imBPix;
  const Matrix<int> R = rotate_ccw(Q);
  Picture bitmap = module_bitmap(R, {.showBands = 0, .lightValue = 255, .shapedModules = 1, .hideBytes = 1,
                                     .ignoredFlag = 1, .planes = 1, .quick = quick});
  Picture pixels = compose_layers(bitmap, {.overlayMode = 1, .ignoredMode = 1, .withForeground = 1,
                                           .withBackground = 1, .markDefects = 0, .withAntiAlias = 1,
                                           .quick = quick});
  pixels.mode = imaging::Mode::RGBA;
  imaging::PicturePtr picture = imaging::share(std::move(pixels));
  npImView = picture;
  viewIds = tools::new_ids();
  imBPix = picture;
  editStale = true;
  ids = currentIds;
  return imBPix;
}

imaging::PicturePtr CodeRenderer::to_rgb_image(const tools::Value& Q, bool quick, bool recycle) {
  if (!Q.is(tools::Kind::Array) || Q.as_array()->shape.size() != 2)
    throw tools::Exception("wrong input type Q: " + Q.type_name() + " " + Q.repr());
  return to_rgb_image(Q.as_array()->to_matrix<int>(), quick, recycle);
}

imaging::PicturePtr CodeRenderer::to_rgb_image(const Matrix<int>& Q, bool quick, bool recycle) {
  const bool renew = editStale.value_or(false) || !imEdit || !is_up_to_date();
  if (!renew) return imEdit;
  if (!currentIds) is_up_to_date();  // the copies must exist before the steps read them
  // editStale is cleared only once the picture is made: a failed render
  // must not let the next call hand out the old picture as current.
  const Matrix<int> R = rotate_ccw(Q);
  Picture bitmap = module_bitmap(R, {.showBands = 1, .lightValue = 192, .shapedModules = 0, .planes = 3,
                                     .quick = quick});
  Picture pixels = compose_layers(bitmap, {.overlayMode = 2, .ignoredMode = 2, .withForeground = 0,
                                           .withBackground = 0, .markDefects = 1, .ignoredSwitch = 1,
                                           .quick = quick, .recycle = recycle});
  editBitmap = std::move(bitmap);
  pixels.mode = imaging::Mode::RGB;
  imEdit = imaging::share(std::move(pixels));
  editStale = false;
  return imEdit;
}

}  // namespace coderender
