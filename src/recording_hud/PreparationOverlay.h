#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Services/Recording/RecordingManagerServices.h"
#include "design/panels/PanelWindow.h"
#include "design/panels/Screens.h"
#include "foundation/Geometry.h"
#include "foundation/Required.h"
#include "recording_hud/CountdownController.h"

namespace quendix::hud {

// Runs `work` on the main thread: at once when called there, else queued on
// the main queue in the order of the calls. Any thread.
void performOnMain(std::function<void()> work);

// The countdown card as the recording manager reaches it. Rectangles come in
// top-left-origin global points and are always flipped against the first
// screen: their type says which system they are in, so a rectangle that
// happens to equal a screen's frame is treated like any other.
//
// Main thread only.
class HUDCountdownCard final : public CountdownCard {
 public:
  struct Displays {
    // A display's frame (bottom-left origin) by its display id; nothing when
    // it is not connected.
    Required<std::function<std::optional<BottomLeftOriginRect>(std::uint32_t)>> frameOf;
    // The window number of the card's panel.
    Required<std::function<std::optional<std::uint32_t>(const design::PanelWindow&)>> windowNumber;
  };

  HUDCountdownCard(std::shared_ptr<CountdownController> controller, const design::Screens& screens,
                   Displays displays);

  void showForRect(const Rect& rect, std::int64_t seconds, Action onCancel,
                   Action onSkip) override;
  void showForDisplay(std::uint32_t displayId, std::int64_t seconds, Action onCancel,
                      Action onSkip) override;
  void showStarting() override;
  void close() override;
  std::optional<std::uint32_t> panelWindowNumber() override;

 private:
  std::shared_ptr<CountdownController> controller_;
  const design::Screens& screens_;
  Displays displays_;
};

}  // namespace quendix::hud
