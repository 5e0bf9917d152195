#pragma once

#include <functional>
#include <optional>

#include "design/Color.h"
#include "foundation/Geometry.h"
#include "platform/appearance/AppearanceSource.h"

namespace quendix::design {

// The titled window under a standard window, as its logic needs it: frames
// in placement coordinates (bottom-left origin, title bar and borders
// included), content sizes, showing, and the colours of its dress. The Qt
// backend is a QWidget top-level; tests use FakeStandardWindowHost.
//
// Main thread only.
class StandardWindowHost {
 public:
  virtual ~StandardWindowHost() = default;

  virtual BottomLeftOriginRect frame() const = 0;
  virtual void setFrame(const BottomLeftOriginRect& frame) = 0;
  // Lets the desktop place the window (no screen to place it on).
  virtual void center() = 0;
  // Between a content size and the frame around it (title bar, borders).
  virtual Size frameSizeFor(Size contentSize) const = 0;
  virtual Size contentSizeFor(Size frameSize) const = 0;
  virtual void setMinContentSize(Size size) = 0;
  virtual Size minContentSize() const = 0;

  virtual bool isVisible() const = 0;
  virtual bool isMiniaturized() const = 0;
  virtual void makeKeyAndOrderFront() = 0;
  // As the title bar's buttons do.
  virtual void close() = 0;
  virtual void miniaturize() = 0;
  // Keyboard focus to the content, none of its text fields, when it is
  // next shown.
  virtual void focusContentWithoutTextField() = 0;

  virtual void setBackground(Color color) = 0;
  // A colour scheme of the window's own; none follows the desktop.
  virtual void setColorScheme(std::optional<ColorScheme> scheme) = 0;

  // `handler` runs after each move or resize by the user or the desktop.
  virtual void setFrameChangeHandler(std::function<void()> handler) = 0;
};

}  // namespace quendix::design
