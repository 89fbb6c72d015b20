/*
 * Computes window sizes and positions from plain numbers, keeping no state. Sizes exclude the
 * frame, which room_in subtracts from the work area and keep_inside adds back. split_height and
 * least_size both cap the shared part's minimum at its wanted height.
 */
#include "app/layout.h"

#include <algorithm>

namespace app {

Size room_in(const tk::ScreenBox& work, const Frame& frame) {
  return {std::max(1, work.width - frame.left - frame.right), std::max(1, work.height - frame.top - frame.bottom)};
}

Size fit_window(Size current, Size requested, Size room, bool userSized) {
  // A user's size wins even when it exceeds room; a zero dimension falls through to fitting.
  if (userSized && current.width > 0 && current.height > 0) return current;
  auto one = [](int cur, int req, int max) { return std::max(1, std::min(std::max(cur, req), max)); };
  return {one(current.width, requested.width, room.width), one(current.height, requested.height, room.height)};
}

Position keep_inside(Position at, Size content, const Frame& frame, const tk::ScreenBox& work) {
  auto one = [](int pos, int outer, int lo, int extent) {
    // The near edge is applied last, so an oversized window overflows right or bottom.
    if (pos + outer > lo + extent) pos = lo + extent - outer;
    return std::max(pos, lo);
  };
  return {one(at.x, content.width + frame.left + frame.right, work.x, work.width),
          one(at.y, content.height + frame.top + frame.bottom, work.y, work.height)};
}

Frame frame_from(const tk::FrameEdges& e, int menuBar) {
  return {std::max(0, e.left), std::max(0, e.top) + std::max(0, menuBar), std::max(0, e.right),
          std::max(0, e.bottom)};
}

Split split_height(int available, int content, int shared, int sharedLeast, int contentLeast) {
  const int sharedMin = std::min(shared, sharedLeast);
  if (available >= content + sharedMin) return {content, std::min(shared, available - content)};
  // With 500 available, content 400, shared 300 and minimums 200 and 150, this gives 350 and 150.
  // If contentLeast wins, the sum exceeds available.
  return {std::max(std::min(content, contentLeast), available - sharedMin), sharedMin};
}

Size least_size(Size room, int contentWidth, int sharedWidth, int content, int shared, int sharedLeast) {
  return {std::min(room.width, std::max(contentWidth, sharedWidth)),
          std::min(room.height, content + std::min(shared, sharedLeast))};
}

bool size_from_user(Size shown, Size asked) { return asked.width > 0 && !(shown == asked); }

}  // namespace app
