#pragma once

#include <functional>
#include <memory>

#include "foundation/Geometry.h"
#include "platform/appearance/AppearanceSource.h"

namespace quendix::design {

class DSHUDPanel;

// Who shows a panel that may be shown again while it fades out (the
// launcher, the countdown card). A dismiss with an owner orders the panel
// out at the end of the fade only if the owner still exists and no longer
// wants it shown; the owner clears its flag before it dismisses.
class PanelOwner {
 public:
  virtual ~PanelOwner() = default;
  virtual bool wantsPanelShown() const = 0;
};

// The rules every floating panel is shown, hidden, refitted and kept on
// screen by. Reduce Motion is read afresh by each operation; with it on
// nothing moves and a dismiss ends before it returns. Without it the ends of
// fades are timed on the main queue (Clock::current()), so they run on the
// virtual clock in tests.
//
// Main thread only. A pending fade end holds the panel weakly: a panel
// released during its fade is left alone.
class HUDPanelSupport {
 public:
  // What stays in place when a panel is refitted to its content.
  enum class Anchor { top, bottom, center };

  static constexpr double presentSeconds = 0.2;
  static constexpr double dismissSeconds = 0.15;

  explicit HUDPanelSupport(std::shared_ptr<DisplayOptions> options);

  // Fades the panel in at the frame it already has; with `slideOffset` above
  // 0 it starts that many points higher and slides down into place.
  void present(const std::shared_ptr<DSHUDPanel>& panel, bool makeKey, double slideOffset) const;
  // Fades out, then orders out, restores alpha 1 and runs `completion`.
  void dismiss(const std::shared_ptr<DSHUDPanel>& panel,
               std::function<void()> completion = nullptr) const;
  // As above, but at the end of the fade the panel is ordered out (and
  // `completion` runs) only when `owner` still exists and does not want the
  // panel shown; otherwise only alpha 1 is restored.
  void dismiss(const std::shared_ptr<DSHUDPanel>& panel, std::weak_ptr<const PanelOwner> owner,
               std::function<void()> completion = nullptr) const;

  // Resizes the panel to its content's fitting size keeping `anchor` in
  // place, in whole points; changes of half a point or less are ignored.
  static void fit(DSHUDPanel& panel, Anchor anchor);
  // `r` moved (never resized) into `area` less `margin` on every side; a
  // rectangle too large for it aligns with the right (top) margin.
  static BottomLeftOriginRect clamp(const BottomLeftOriginRect& r, const BottomLeftOriginRect& area,
                                    double margin);
  // Sets the frame at once.
  static void applyFrame(DSHUDPanel& panel, const BottomLeftOriginRect& frame);

 private:
  void dismiss(const std::shared_ptr<DSHUDPanel>& panel, std::function<bool()> test,
               std::function<void()> completion) const;

  std::shared_ptr<DisplayOptions> options_;
};

}  // namespace quendix::design
