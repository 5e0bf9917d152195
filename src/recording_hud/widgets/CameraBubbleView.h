#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "design/panels/DSHUDPanel.h"
#include "foundation/Subscription.h"
#include "platform/media/SampleBuffer.h"
#include "recording_hud/CameraBubbleModel.h"
#include "recording_hud/CameraPreviewManager.h"

class QAbstractButton;
class QVariantAnimation;

namespace quendix {
class DispatchQueue;
class DisplayOptions;
}

namespace quendix::design {
class PanelEnvironment;
}

namespace quendix::hud {

// The camera's pictures for the bubble: frames come in on the camera's
// delivery queue, only the latest is kept, it is cropped to the centred
// square and scaled on a queue of its own, and the result is announced on
// the main queue. A frame that arrives while one is being converted replaces
// the waiting one, so the bubble never falls behind the camera.
class BubbleFrameFeed : public std::enable_shared_from_this<BubbleFrameFeed> {
 public:
  BubbleFrameFeed();
  // Any thread.
  void push(const SampleBuffer& frame);
  // The pixel side the pictures are scaled to. Any thread.
  void setTargetSide(int pixels) { targetSide_ = pixels; }
  // The latest converted picture; null before the first. Any thread.
  QImage latest() const;
  // `handler` runs on the main queue after each new picture; a view sets
  // its own and clears only its own, so a view going away late cannot
  // silence the next. Main thread.
  void setImageHandler(const void* owner, std::function<void()> handler);
  void clearImageHandler(const void* owner);

  // The square picture of a BGRA frame, scaled to `side` pixels; null for a
  // frame without a usable picture.
  static QImage convert(const SampleBuffer& frame, int side);

 private:
  void convertPending();

  std::shared_ptr<DispatchQueue> queue_;
  mutable std::mutex mutex_;
  std::optional<SampleBuffer> pending_;  // guarded by mutex_
  bool converting_ = false;              // guarded by mutex_
  QImage latest_;                        // guarded by mutex_
  std::atomic<int> targetSide_{360};
  const void* handlerOwner_ = nullptr;  // main thread
  std::function<void()> onImage_;       // main thread
};

// The bubble: a round camera picture inside a thin two-tone rim, the
// placeholder figure while no camera is attached, and, while the pointer is
// over it (or always with `showsControls`), the size buttons and the hide
// button. Reports choices through the model only.
//
// Main thread only; `model` and `feed` outlive the view.
class CameraBubbleView final : public QWidget {
 public:
  // Without `displayOptions` the strip comes and goes at once, as under
  // Reduce Motion.
  CameraBubbleView(CameraBubbleModel& model, std::shared_ptr<BubbleFrameFeed> feed,
                   bool showsControls, QWidget* parent = nullptr,
                   std::shared_ptr<DisplayOptions> displayOptions = nullptr);
  ~CameraBubbleView() override;

  bool controlsShown() const;
  QAbstractButton* sizeButton(CameraBubbleSize size) const;
  QAbstractButton* hideButton() const { return hide_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class SizeButton;
  class HideButton;
  void refresh();
  void placeStrip();
  void setHovering(bool hovering);

  CameraBubbleModel& model_;
  std::shared_ptr<BubbleFrameFeed> feed_;
  bool showsControls_;
  std::shared_ptr<DisplayOptions> displayOptions_;
  bool hovering_ = false;
  QPointer<QVariantAnimation> fade_;
  QWidget* strip_ = nullptr;
  std::vector<SizeButton*> sizes_;
  QAbstractButton* hide_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

// The bubble's windows for the preview manager: a HUD panel window of the
// manager's settings around a CameraBubbleView (moving after the manager's
// display options), kept round by a window mask,
// whose moves reach `manager`'s drag-end check. The factory is used after
// `manager` is made (hence the slot).
design::DSHUDPanel::WindowFactory cameraBubbleWindows(
    std::shared_ptr<std::weak_ptr<CameraPreviewManager>> manager,
    std::shared_ptr<BubbleFrameFeed> feed, design::PanelEnvironment& panels);

// The X window of the manager's bubble (what the recording leaves out of
// the capture); nothing without a bubble.
std::optional<std::uint32_t> cameraBubbleWindowNumber(const CameraPreviewManager& manager);

}  // namespace quendix::hud
