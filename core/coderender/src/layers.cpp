#include "layers.h"

#include "tools/errors.h"

namespace coderender::detail {

// Without the layer library no BackdropItem can exist, so a slot is always
// empty; a filled one means the build is missing that library.
std::string layer_ids(const std::shared_ptr<backdrop::BackdropItem>& item) {
  if (!item) return "None";
  throw tools::Exception("picture layers need the backdrop library, which this build lacks");
}

imaging::PicturePtr layer_picture(const std::shared_ptr<backdrop::BackdropItem>& item, int) {
  if (!item) return nullptr;
  throw tools::Exception("picture layers need the backdrop library, which this build lacks");
}

}  // namespace coderender::detail
