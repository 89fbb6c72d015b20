/*
 * Plays the frames of a GIF in a label through a chain of one-shot timers: start() shows the first
 * frame, step() books the next one, and hide() breaks the chain and restores the resting picture.
 */
#include "contentpane/animated_picture.h"

namespace contentpane {

AnimatedPicture::AnimatedPicture(tk::Master master, const std::string& animation, const std::string& resting,
                                 int delay_ms)
    : widgetkit::Label(master), delay_(delay_ms) {
  try {
    const int n = tk::Photo::gif_frame_count(animation);
    for (int i = 0; i < n; ++i) frames_.push_back(tk::Photo::gif_frame(animation, i));
  } catch (const tk::TclError&) {
    frames_.clear();
  }
  try {
    resting_ = tk::Photo::from_file(resting);
  } catch (const tk::TclError&) {
    // An empty photo stands in, so resting_ is never null where its name is read.
    resting_ = std::make_shared<tk::Photo>();
  }
  configure({{"image", resting_->name()}});
}

void AnimatedPicture::start() {
  if (running_) return;
  running_ = true;
  frame_ = 0;
  step();
}

void AnimatedPicture::step() {
  // This timer has just fired, so hide() must not cancel its id.
  timer_ = 0;
  if (!running_ || frames_.empty()) return;
  configure({{"image", frames_[static_cast<size_t>(frame_)]->name()}});
  frame_ = (frame_ + 1) % frame_count();
  timer_ = after(delay_, [this] { step(); });
}

void AnimatedPicture::hide() {
  running_ = false;
  if (timer_) tk::after_cancel(timer_);
  timer_ = 0;
  if (alive()) configure({{"image", resting_->name()}});
}

}  // namespace contentpane
