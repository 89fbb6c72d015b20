// The busy indication beside the generate button: a label that plays the
// frames of an animated GIF while work runs and shows a resting picture
// (normally transparent) otherwise.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tk/tk.h"
#include "widgetkit/widgetkit.h"

namespace contentpane {

class AnimatedPicture : public widgetkit::Label {
 public:
  // animation: the GIF whose frames are played; resting: the picture shown
  // while hidden. A file that cannot be read leaves its part empty.
  AnimatedPicture(tk::Master master, const std::string& animation, const std::string& resting,
                  int delay_ms = 100);

  void start();  // shows the animation and keeps it running
  void hide();   // stops it and shows the resting picture
  bool running() const { return running_; }
  int frame() const { return frame_; }
  int frame_count() const { return static_cast<int>(frames_.size()); }

 private:
  void step();
  std::vector<std::shared_ptr<tk::Photo>> frames_;
  std::shared_ptr<tk::Photo> resting_;
  int delay_;
  int frame_ = 0;
  bool running_ = false;
  tk::TimerId timer_ = 0;
};

}  // namespace contentpane
