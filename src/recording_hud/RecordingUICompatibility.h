#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Services/Recording/Model/RecordingSessionCenter.h"
#include "Services/Recording/RecordingManagerServices.h"
#include "foundation/Subscription.h"
#include "recording_hud/RecordingBarController.h"

namespace quendix::hud {

// Runs `work` on the main thread and returns after it has run: inline when
// the caller is on main, else by waiting for the main queue. A queue that
// the main thread itself waits on must never call it (it would deadlock);
// debug builds stop such a call.
void performOnMainSync(const std::function<void()>& work);

// Marks the calling queue as one the main thread waits on, for the debug
// check of `performOnMainSync`, while the guard lives.
class MainWaitsOnThisQueue {
 public:
  MainWaitsOnThisQueue();
  ~MainWaitsOnThisQueue();
  MainWaitsOnThisQueue(const MainWaitsOnThisQueue&) = delete;
  MainWaitsOnThisQueue& operator=(const MainWaitsOnThisQueue&) = delete;
  static bool isActive();
};

// The live controls of a recording as the recording manager reaches them:
// the bar's flags go through `performOnMainWithState`, the rest to the
// overlays that own them. Install it as the manager's `controls`.
class HUDRecordingControls final : public RecordingControls {
 public:
  // The neighbours outside the bar; unset ones do nothing.
  struct Overlays {
    std::function<bool()> ensureRecordingPermissions;
    std::function<void()> clearTargetSelection;
    std::function<void()> hideAllRecordingOverlays;
    std::function<std::optional<std::uint32_t>()> warmUpCameraBubble;
    std::function<void()> hideCameraBubble;
    std::function<void()> removeScrims;
    // The bar panel's window number, once built.
    std::function<std::optional<std::uint32_t>(const design::DSHUDPanel&)> windowNumber;
  };

  HUDRecordingControls(std::shared_ptr<RecordingBarController> bar, Overlays overlays);

  bool ensureRecordingPermissions() override;
  void clearTargetSelection() override;
  void hideAllRecordingOverlays() override;
  std::optional<std::uint32_t> warmUpCameraBubble() override;
  std::optional<std::uint32_t> warmUpRecordingBar() override;
  void hideCameraBubble() override;
  void removeScrims() override;
  void tearDownRecordingBar() override;
  void setFlag(Flag flag, bool value) override;

 private:
  std::shared_ptr<RecordingBarController> bar_;
  Overlays overlays_;
};

// Tells the bar when the live session ends and whether its recording
// reached the upload cards (uploading or kept), so a disk-stop note that
// no card took is withdrawn.
[[nodiscard]] Subscription observeSessionEnds(RecordingSessionCenter& sessions,
                                              std::weak_ptr<RecordingBarController> bar);

}  // namespace quendix::hud
