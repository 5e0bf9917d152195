#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design/panels/StandardWindowHost.h"

namespace quendix::design {

// A standard window in memory: frames as set, a title bar of fixed height,
// and a log of what it was asked to do.
class FakeStandardWindowHost final : public StandardWindowHost {
 public:
  static constexpr double titleBar = 28;

  BottomLeftOriginRect frame() const override { return frame_; }
  void setFrame(const BottomLeftOriginRect& frame) override {
    frame_ = frame;
    ++frameSets;
  }
  void center() override { calls.push_back("center"); }
  Size frameSizeFor(Size content) const override {
    return {content.width, content.height + titleBar};
  }
  Size contentSizeFor(Size frame) const override { return {frame.width, frame.height - titleBar}; }
  void setMinContentSize(Size size) override { minContent_ = size; }
  Size minContentSize() const override { return minContent_; }
  bool isVisible() const override { return visible; }
  bool isMiniaturized() const override { return miniaturized; }
  void makeKeyAndOrderFront() override {
    visible = true;
    calls.push_back("front");
  }
  void close() override {
    visible = false;
    calls.push_back("close");
  }
  void miniaturize() override {
    miniaturized = true;
    calls.push_back("miniaturize");
  }
  void focusContentWithoutTextField() override { calls.push_back("focus content"); }
  void setBackground(Color color) override { background = color; }
  void setColorScheme(std::optional<ColorScheme> scheme) override { colorScheme = scheme; }
  void setFrameChangeHandler(std::function<void()> handler) override {
    frameChanged = std::move(handler);
  }

  // The user moved or resized the window.
  void userSetsFrame(const BottomLeftOriginRect& frame) {
    frame_ = frame;
    if (frameChanged) frameChanged();
  }

  bool visible = false;
  bool miniaturized = false;
  int frameSets = 0;
  std::vector<std::string> calls;
  std::optional<Color> background;
  std::optional<ColorScheme> colorScheme;
  std::function<void()> frameChanged;

 private:
  BottomLeftOriginRect frame_;
  Size minContent_;
};

}  // namespace quendix::design
