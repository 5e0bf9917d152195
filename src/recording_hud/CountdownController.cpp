#include "recording_hud/CountdownController.h"

#include <chrono>
#include <cmath>

#include "foundation/DispatchQueue.h"
#include "recording_hud/RecordingUIComponents.h"

namespace quendix::hud {

namespace {

bool contains(const BottomLeftOriginRect& r, Point p) {
  return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

Clock::Duration secondsDuration(double seconds) {
  return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

std::shared_ptr<CountdownController> CountdownController::make(Environment environment) {
  return std::make_shared<CountdownController>(std::move(environment));
}

CountdownController::CountdownController(Environment environment) : env_(std::move(environment)) {}

CountdownController::~CountdownController() = default;

void CountdownController::after(double seconds, std::uint64_t CountdownController::*generation,
                                std::function<void()> work) {
  const std::uint64_t ticket = ++(this->*generation);
  DispatchQueue::main().asyncAfter(secondsDuration(seconds), [weak = weak_from_this(), generation,
                                                              ticket, work = std::move(work)] {
    auto self = weak.lock();
    if (self && self.get()->*generation == ticket) work();
  });
}

void CountdownController::show(std::int64_t seconds, std::optional<std::string> caption,
                               std::optional<Target> target, std::function<void()> onCancel,
                               std::function<void()> onStartNow) {
  reset();
  isShowing_ = true;
  targetFrame_ = target && target->isTarget ? std::optional(target->frame) : std::nullopt;

  targetScreen_.reset();
  const auto screens = env_.screens.screens();
  if (target) {
    const Point centre{target->frame.midX(), target->frame.midY()};
    for (const auto& s : screens) {
      if (contains(s.frame, centre)) {
        targetScreen_ = s;
        break;
      }
    }
    if (!targetScreen_) {
      for (const auto& s : screens) {
        if (s.frame.intersection(target->frame)) {
          targetScreen_ = s;
          break;
        }
      }
    }
  }
  if (!targetScreen_) targetScreen_ = env_.screens.mainScreen();

  std::weak_ptr<CountdownController> weak = weak_from_this();
  model_.onCancel = [weak, callerCancel = std::move(onCancel)] {
    if (auto self = weak.lock()) self->cancelFromCard(callerCancel);
  };
  model_.onStartNow = [startNow = std::move(onStartNow)] {
    if (startNow) startNow();
  };
  model_.onBackToLauncher = [weak] {
    if (auto self = weak.lock()) self->backToLauncher();
  };

  model_.isSlow.setIfChanged(false);
  model_.caption.set(caption ? caption : nextTargetText);
  const int count = static_cast<int>(std::max<std::int64_t>(seconds, 0));
  model_.total.set(count);
  model_.remaining.set(count);

  if (targetFrame_) showOutline(*targetFrame_, count < 1);

  if (count < 1) {
    model_.phase.set(CountdownModel::Phase::preparing());
    after(lateCardSeconds, &CountdownController::lateCardGeneration_, [this] {
      if (!isShowing_) return;
      presentCard();
      startSlowTimer();
    });
    return;
  }

  model_.phase.set(CountdownModel::Phase::counting());
  model_.ringSeconds = 0;
  model_.ringProgress.set(1.0);
  presentCard();
  announceForScreenReader(env_.announcer, countdown::startAnnouncement(count), false);
  startTickTimer();
  DispatchQueue::main().async([weak, count] {
    auto self = weak.lock();
    if (!self || !self->isShowing_) return;
    const bool still = self->env_.reduceMotion();
    self->model_.ringSeconds = still ? 0 : count;
    self->model_.ringProgress.set(0.0);
  });
}

void CountdownController::showOutline(const BottomLeftOriginRect& around, bool flashOnly) {
  const double radius = nextOutlineRadius;
  nextOutlineRadius = 0;
  BottomLeftOriginRect frame = around;
  if (radius > 0) {
    frame = {around.x - 3, around.y - 3, around.width + 6, around.height + 6};
  }
  removeOutline();
  auto window = env_.outlineWindows.get()({frame, radius});
  if (!window) return;
  window->orderFront(false);
  outline_ = window;
  if (!flashOnly) return;

  std::weak_ptr<design::PanelWindow> weakWindow = window;
  std::weak_ptr<CountdownController> weak = weak_from_this();
  DispatchQueue::main().asyncAfter(
      secondsDuration(outlineFlashSeconds), [weak, weakWindow] {
        auto self = weak.lock();
        auto w = weakWindow.lock();
        if (!self || !w) return;
        const bool still = self->env_.reduceMotion();
        auto finish = [weak, weakWindow] {
          auto s = weak.lock();
          auto wnd = weakWindow.lock();
          if (!wnd) return;
          wnd->orderOut();
          wnd->setAlpha(1);
          if (s && s->outline_ == wnd) s->outline_.reset();
        };
        if (still) {
          finish();
          return;
        }
        w->animate({design::HUDPanelSupport::dismissSeconds, 0.0, std::nullopt});
        DispatchQueue::main().asyncAfter(secondsDuration(design::HUDPanelSupport::dismissSeconds),
                                         finish);
      });
}

void CountdownController::removeOutline() {
  if (!outline_) return;
  outline_->orderOut();
  outline_.reset();
}

void CountdownController::presentCard() {
  if (!panel_) {
    panel_ = design::DSHUDPanel::make(
        design::DSHUDPanel::options(design::DSHUDPanel::Kind::countdown),
        [this](const design::DSHUDPanel::WindowSettings& settings) {
          return env_.cardWindows(settings, model_);
        });
    panel_->setAllowsKey(true);
    panel_->refitAnchor = design::HUDPanelSupport::Anchor::center;
  }
  design::HUDPanelSupport::fit(*panel_, design::HUDPanelSupport::Anchor::top);
  if (targetScreen_) {
    const Size size = panel_->window().frame().size();
    const BottomLeftOriginRect around = targetFrame_.value_or(targetScreen_->frame);
    BottomLeftOriginRect frame{around.midX() - size.width / 2, around.midY() - size.height / 2,
                               size.width, size.height};
    frame = design::HUDPanelSupport::clamp(frame, targetScreen_->visibleFrame, cardMargin);
    frame.x = std::round(frame.x);
    frame.y = std::round(frame.y);
    design::HUDPanelSupport::applyFrame(*panel_, frame);
  }
  env_.panelSupport.present(panel_, true, 0);
}

void CountdownController::refitKeepingCentre() {
  if (panel_) design::HUDPanelSupport::fit(*panel_, design::HUDPanelSupport::Anchor::center);
}

void CountdownController::startTickTimer() {
  tickTimer_.reset();
  std::weak_ptr<CountdownController> weak = weak_from_this();
  tickTimer_ = std::make_unique<DispatchTimer>(
      DispatchQueue::main(), std::chrono::seconds(1), Clock::Duration::zero(), [weak] {
        auto self = weak.lock();
        if (!self) return;
        const int remaining = self->model_.remaining.value();
        if (remaining <= 1) {
          if (self->tickTimer_) self->tickTimer_->cancel();
          return;
        }
        self->model_.remaining.set(remaining - 1);
      });
  tickTimer_->start();
}

void CountdownController::startSlowTimer() {
  after(slowSeconds, &CountdownController::slowGeneration_, [this] {
    if (!isShowing_ || model_.phase.value().kind != CountdownModel::Phase::Kind::preparing) return;
    model_.isSlow.set(true);
    refitKeepingCentre();
  });
}

void CountdownController::stopTimers() {
  if (tickTimer_) tickTimer_->cancel();
  tickTimer_.reset();
  ++slowGeneration_;
  ++lateCardGeneration_;
}

void CountdownController::showStarting() {
  if (!isShowing_) return;
  if (tickTimer_) tickTimer_->cancel();
  tickTimer_.reset();
  model_.remaining.set(0);
  model_.onStartNow = [] {};
  if (model_.phase.value().kind == CountdownModel::Phase::Kind::preparing) return;
  model_.phase.set(CountdownModel::Phase::preparing());
  refitKeepingCentre();
  startSlowTimer();
}

void CountdownController::showFailure(const std::string& reason, std::function<void()> onTryAgain,
                                      std::function<void()> onCopyDetails) {
  stopTimers();
  isShowing_ = true;
  std::weak_ptr<CountdownController> weak = weak_from_this();
  model_.onTryAgain = [weak, tryAgain = std::move(onTryAgain)] {
    if (auto self = weak.lock()) self->reset();
    if (tryAgain) tryAgain();
  };
  model_.onCopyDetails = [copy = std::move(onCopyDetails)] {
    if (copy) copy();
  };
  // Nothing is being recorded: the outline around the target goes.
  removeOutline();
  model_.phase.set(CountdownModel::Phase::failed(reason));
  if (!panel_ || !panel_->window().isVisible()) presentCard();
  refitKeepingCentre();
  panel_->window().setAlpha(1);
  panel_->window().orderFront(true);
  announceForScreenReader(env_.announcer, countdown::failureAnnouncement(reason), true);
}

void CountdownController::close() {
  if (!isShowing_) return;
  isShowing_ = false;
  closedAt_ = Clock::current().now();
  stopTimers();
  removeOutline();
  if (panel_) {
    env_.panelSupport.dismiss(panel_, std::weak_ptr<const design::PanelOwner>(shared_from_this()));
  }
}

void CountdownController::reset() {
  if (isShowing_) closedAt_ = Clock::current().now();
  isShowing_ = false;
  stopTimers();
  removeOutline();
  if (panel_) panel_->window().orderOut();
}

bool CountdownController::takesStartError() const {
  if (isShowing_) return true;
  if (!closedAt_) return false;
  return Clock::current().now() - *closedAt_ < secondsDuration(startErrorWindowSeconds);
}

void CountdownController::cancelFromCard(const std::function<void()>& callerCancel) {
  if (callerCancel) callerCancel();
  close();
  closedAt_.reset();
  env_.showLauncherKeepingWindow();
}

void CountdownController::backToLauncher() {
  close();
  closedAt_.reset();
  env_.showLauncherKeepingWindow();
}

}  // namespace quendix::hud
