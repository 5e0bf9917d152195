#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design/panels/PanelWindow.h"

namespace quendix::design {

// A panel window in memory: the logical frame, alpha and visibility, the
// content's fitting size set by the test, and a log of the animations and
// orderings it was asked for.
class FakePanelWindow final : public PanelWindow {
 public:
  explicit FakePanelWindow(BottomLeftOriginRect frame = {}) : frame_(frame) {}

  BottomLeftOriginRect frame() const override { return frame_; }
  void setFrame(const BottomLeftOriginRect& frame) override {
    frame_ = frame;
    frames.push_back(frame);
  }
  double alpha() const override { return alpha_; }
  void setAlpha(double alpha) override { alpha_ = alpha; }
  void animate(const Animation& animation) override {
    animations.push_back(animation);
    if (animation.alpha) alpha_ = *animation.alpha;
    if (animation.frame) frame_ = *animation.frame;
  }
  void orderFront(bool makeKey) override {
    visible_ = true;
    isKey = makeKey;
    orders.push_back(makeKey ? "front key" : "front");
  }
  void orderOut() override {
    visible_ = false;
    isKey = false;
    orders.push_back("out");
  }
  bool isVisible() const override { return visible_; }
  std::optional<Size> fittingSize() const override { return fitting; }
  void invalidateShadow() override { ++shadowInvalidations; }
  void setContentLayoutHandler(std::function<void()> handler) override {
    layoutHandler = std::move(handler);
  }
  void setAllowsKey(bool allows) override { allowsKey = allows; }

  // The content laid out with `size` as its fitting size.
  void layOut(std::optional<Size> size) {
    fitting = size;
    if (layoutHandler) layoutHandler();
  }

  std::optional<Size> fitting;
  std::vector<BottomLeftOriginRect> frames;
  std::vector<Animation> animations;
  std::vector<std::string> orders;
  std::function<void()> layoutHandler;
  int shadowInvalidations = 0;
  bool isKey = false;
  std::optional<bool> allowsKey;

 private:
  BottomLeftOriginRect frame_;
  double alpha_ = 1;
  bool visible_ = false;
};

}  // namespace quendix::design
