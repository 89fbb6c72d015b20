// The renderer's access to the picture layers of the working state (the
// foreground and background BackdropItem). Kept in one place so that the
// layer library's own calls replace these when it is in the tree.
#pragma once

#include <memory>
#include <string>

#include "imaging/types.h"

namespace backdrop {
class BackdropItem;
}

namespace coderender::detail {

// The layer's change id; "None" for an empty slot.
std::string layer_ids(const std::shared_ptr<backdrop::BackdropItem>& item);
// The layer's picture at E x E pixels (RGBA), or null when the layer has
// none; nothing to do for an empty slot.
imaging::PicturePtr layer_picture(const std::shared_ptr<backdrop::BackdropItem>& item, int E);

}  // namespace coderender::detail
