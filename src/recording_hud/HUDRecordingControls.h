#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Services/Recording/RecordingManagerServices.h"
#include "Services/Recording/ScreenRecordingOperation.h"
#include "foundation/Subscription.h"
#include "recording_hud/RecordingBarController.h"
#include "recording_session/RecordingSessionCenter.h"
#include "shell/ShortcutManager.h"

namespace quendix::hud {

// What the recording manager, its time-limit monitor and the hot keys reach
// of the HUD.

// What the permission pre-check reads and does. Unset reads answer true.
struct RecordingPermissionGate {
  // Refreshes the published permission state (screen capture, then
  // accessibility and input monitoring).
  std::function<void()> refresh;
  std::function<bool()> screenCaptureGranted;
  std::function<bool()> accessibilityTrusted;
  std::function<bool()> canCreateEventTap;
  // The failure path, run on the main thread.
  std::function<void(bool keepingCamera)> hideLauncher;
  // Takes (and resets) the step a relaunch for a permission asked to show.
  std::function<std::optional<std::string>()> takePendingSetupAnchor;
  std::function<void(const std::optional<std::string>& anchor)> showSetup;
};

// True when recording may go on; otherwise, on the main thread, hides the
// launcher and shows the setup window at its pending step. Off the main
// thread (it waits for main on failure).
bool ensureRecordingPermissions(const RecordingPermissionGate& gate);

// The live controls of a recording as the recording manager reaches them:
// the bar's flags go through `performOnMainWithState`, the rest to the
// overlays that own them. Install it as the manager's `controls`.
class HUDRecordingControls final : public RecordingControls {
 public:
  // The neighbours outside the bar; unset ones do nothing. The program
  // fills them from several owners: `missing()` names those it left unset.
  struct Overlays {
    RecordingPermissionGate permissions;
    // The launcher (`keepingCamera`: its camera preview carries on).
    std::function<void(bool keepingCamera)> hideLauncher;
    std::function<void()> clearWindowHighlight;
    // Cancels the area selection when one is active.
    std::function<void()> cancelAreaSelection;
    std::function<std::optional<std::uint32_t>()> warmUpCameraBubble;
    std::function<void()> hideCameraBubble;
    std::function<void()> removeScrims;
    // The bar panel's window number, once built.
    std::function<std::optional<std::uint32_t>(const design::DSHUDPanel&)> windowNumber;

    std::vector<std::string> missing() const;
  };

  HUDRecordingControls(std::shared_ptr<RecordingBarController> bar, Overlays overlays);

  bool ensureRecordingPermissions() override;
  // Clears the window highlight and cancels an active area selection; the
  // launcher is left alone.
  void clearTargetSelection() override;
  // The launcher too, keeping its camera preview for the recording.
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

// What the screen-recording operation reads of the bar.
ScreenRecordingCompanions::RecordingBar barSnapshot(const RecordingBarController& bar);

// The time-limit monitor's hooks into the bar (main thread): a stop,
// restart or delete is in progress; the notice set or cleared.
bool isBarOperationInProgress(const RecordingBarState& state);
void setBarNotice(RecordingBarController& bar, std::optional<std::string> title,
                  std::string detail);

// Binds the hot keys' recording-bar actions and state reads to `bar`.
void bindShortcutBarActions(ShortcutManager::Actions& actions,
                            std::weak_ptr<RecordingBarController> bar);

// Tells the bar when the live session ends and whether its recording
// reached the upload cards (uploading or kept), so a disk-stop note that
// no card took is withdrawn.
[[nodiscard]] Subscription observeSessionEnds(RecordingSessionCenter& sessions,
                                              std::weak_ptr<RecordingBarController> bar);

// Runs `tearDown` when a session ends that never went live (refused,
// cancelled or failed at any step of its start): what its start showed
// around the target is no longer wanted.
[[nodiscard]] Subscription observeUnrecordedEnds(RecordingSessionCenter& sessions,
                                                 std::function<void()> tearDown);

}  // namespace quendix::hud
