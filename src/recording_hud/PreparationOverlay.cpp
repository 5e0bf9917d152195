#include "recording_hud/PreparationOverlay.h"

#include <string>

#include "foundation/DispatchQueue.h"
#include "logging/Logger.h"

namespace quendix::hud {

constexpr Logger::Component kCountdownLog{"COUNTDOWN"};

void performOnMain(std::function<void()> work) {
  if (DispatchQueue::main().isCurrent()) {
    work();
    return;
  }
  DispatchQueue::main().async(std::move(work));
}

HUDCountdownCard::HUDCountdownCard(std::shared_ptr<CountdownController> controller,
                                   const design::Screens& screens, Displays displays)
    : controller_(std::move(controller)), screens_(screens), displays_(std::move(displays)) {}

void HUDCountdownCard::showForRect(const Rect& rect, std::int64_t seconds, Action onCancel,
                                   Action onSkip) {
  const auto all = screens_.screens();
  const double firstHeight = all.empty() ? 0 : all.front().frame.height;
  controller_->show(seconds, std::nullopt, CountdownController::Target{flipped(rect, firstHeight)},
                    std::move(onCancel), std::move(onSkip));
}

void HUDCountdownCard::showForDisplay(std::uint32_t displayId, std::int64_t seconds,
                                      Action onCancel, Action onSkip) {
  const auto frame = displays_.frameOf(displayId);
  if (!frame) {
    kCountdownLog.error("No screen for display " + std::to_string(displayId));
    return;
  }
  controller_->show(seconds, std::nullopt, CountdownController::Target{*frame}, std::move(onCancel),
                    std::move(onSkip));
}

void HUDCountdownCard::showStarting() { controller_->showStarting(); }

void HUDCountdownCard::close() { controller_->close(); }

std::optional<std::uint32_t> HUDCountdownCard::panelWindowNumber() {
  const auto& panel = controller_->panel();
  if (!panel) return std::nullopt;
  return displays_.windowNumber(panel->window());
}

}  // namespace quendix::hud
