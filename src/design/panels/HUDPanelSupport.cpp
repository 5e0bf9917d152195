#include "design/panels/HUDPanelSupport.h"

#include <chrono>
#include <cmath>

#include "design/panels/DSHUDPanel.h"
#include "foundation/DispatchQueue.h"

namespace quendix::design {

namespace {

std::chrono::nanoseconds seconds(double s) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(s));
}

}  // namespace

HUDPanelSupport::HUDPanelSupport(std::shared_ptr<DisplayOptions> options)
    : options_(std::move(options)) {}

void HUDPanelSupport::present(const std::shared_ptr<DSHUDPanel>& panel, bool makeKey,
                              double slideOffset) const {
  PanelWindow& window = panel->window();
  const BottomLeftOriginRect target = window.frame();
  const bool reduceMotion = options_->reduceMotion();
  const bool slides = !reduceMotion && slideOffset > 0;
  if (reduceMotion) {
    window.setAlpha(1);
  } else {
    window.setAlpha(0);
    if (slides) window.setFrame({target.x, target.y + slideOffset, target.width, target.height});
  }
  window.orderFront(makeKey);
  if (reduceMotion) return;
  PanelWindow::Animation fadeIn{presentSeconds, 1.0, std::nullopt};
  if (slides) fadeIn.frame = target;
  window.animate(fadeIn);
}

void HUDPanelSupport::dismiss(const std::shared_ptr<DSHUDPanel>& panel,
                              std::function<void()> completion) const {
  dismiss(
      panel, [] { return true; }, std::move(completion));
}

void HUDPanelSupport::dismiss(const std::shared_ptr<DSHUDPanel>& panel,
                              std::weak_ptr<const PanelOwner> owner,
                              std::function<void()> completion) const {
  dismiss(
      panel,
      [owner = std::move(owner)] {
        auto strong = owner.lock();
        return strong && !strong->wantsPanelShown();
      },
      std::move(completion));
}

void HUDPanelSupport::dismiss(const std::shared_ptr<DSHUDPanel>& panel, std::function<bool()> test,
                              std::function<void()> completion) const {
  auto end = [weak = std::weak_ptr<DSHUDPanel>(panel), test = std::move(test),
              completion = std::move(completion)] {
    auto panel = weak.lock();
    if (!panel) return;
    PanelWindow& window = panel->window();
    if (test()) {
      window.orderOut();
      window.setAlpha(1);
      if (completion) completion();
    } else {
      window.setAlpha(1);
    }
  };
  if (options_->reduceMotion()) {
    panel->window().setAlpha(0);
    end();
    return;
  }
  panel->window().animate({dismissSeconds, 0.0, std::nullopt});
  DispatchQueue::main().asyncAfter(seconds(dismissSeconds), std::move(end));
}

void HUDPanelSupport::fit(DSHUDPanel& panel, Anchor anchor) {
  PanelWindow& window = panel.window();
  const std::optional<Size> fitting = window.fittingSize();
  if (!fitting || !(fitting->width > 0) || !(fitting->height > 0)) return;
  const BottomLeftOriginRect frame = window.frame();
  if (std::abs(frame.width - fitting->width) <= 0.5 &&
      std::abs(frame.height - fitting->height) <= 0.5)
    return;
  BottomLeftOriginRect next{frame.x, frame.y, fitting->width, fitting->height};
  switch (anchor) {
    case Anchor::top:
      next.y = frame.maxY() - fitting->height;
      break;
    case Anchor::bottom:
      break;
    case Anchor::center:
      next.x = frame.midX() - fitting->width / 2;
      next.y = frame.midY() - fitting->height / 2;
      break;
  }
  applyFrame(panel, next.integral());
  window.invalidateShadow();
}

BottomLeftOriginRect HUDPanelSupport::clamp(const BottomLeftOriginRect& r,
                                            const BottomLeftOriginRect& area, double margin) {
  BottomLeftOriginRect out = r;
  out.x = std::min(std::max(r.minX(), area.minX() + margin), area.maxX() - r.width - margin);
  out.y = std::min(std::max(r.minY(), area.minY() + margin), area.maxY() - r.height - margin);
  return out;
}

void HUDPanelSupport::applyFrame(DSHUDPanel& panel, const BottomLeftOriginRect& frame) {
  panel.window().setFrame(frame);
}

}  // namespace quendix::design
