#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/hotkeys/HotKeyCenter.h"
#include "shell/ShortcutBinding.h"

namespace quendix {

class UserDefaults;

// The answer of the conflict check when a combination is not free.
struct ShortcutConflict {
  enum class Kind {
    otherAction,       // another action of ours has it: `action`
    systemOrOtherApp,  // the desktop or another program holds it
  };
  Kind kind = Kind::systemOrOtherApp;
  ShortcutAction action = ShortcutAction::openLauncher;

  bool operator==(const ShortcutConflict&) const = default;
};

// Which recording-bar confirmation a hot key asks for.
enum class RecordingBarConfirmation { restart, cancel };

// Turns the bindings into system-wide hot keys and performs the action of a
// pressed one. The open-recorder and notes keys are always registered; the
// other six only while recording shortcuts are active (a recording runs or
// is paused), so that outside a recording they take no keys from other
// programs. Main thread only; presses arrive through the main queue.
class ShortcutManager {
 public:
  // What the hot keys read and act on: the recording, the launcher, the
  // recording bar and the notes panel, owned elsewhere. Unset queries answer
  // false; unset actions do nothing.
  struct Actions {
    // The recording lifecycle is `recording` (recording or paused).
    std::function<bool()> isRecordingLifecycle;
    // The recording bar's state.
    std::function<bool()> isCompleteLoading;
    std::function<bool()> isCancelLoading;
    std::function<bool()> isPaused;

    std::function<bool()> isLauncherShown;
    // Shows the launcher under the status item, forgetting a chosen window.
    std::function<void()> showLauncher;
    // The launcher's Start.
    std::function<void()> startFromLauncher;

    std::function<void()> completeRecording;
    std::function<void()> pauseRecording;
    std::function<void()> resumeRecording;
    std::function<void()> toggleSpeakerNotes;

    std::function<bool()> recordingBarHasPanel;
    std::function<bool()> isRecordingBarHiddenByUser;
    std::function<void(bool)> setRecordingBarHiddenByUser;
    // Brings the bar's panel to the front without activating the program.
    std::function<void()> orderRecordingBarFront;
    std::function<void()> orderRecordingBarOut;
    std::function<void()> showRecordingBar;
    std::function<void(RecordingBarConfirmation)> showConfirmation;
    std::function<void()> focusRecordingBar;

    // The names of the members left unset: a program gives every one.
    std::vector<std::string> missing() const;
  };

  // Loads the bindings from `defaults` (which also holds "isRecording") and
  // registers the always-on hot keys. Both references must outlive it.
  ShortcutManager(UserDefaults& defaults, HotKeyCenter& center, Actions actions);
  // Unregisters every hot key and stops listening.
  ~ShortcutManager();
  ShortcutManager(const ShortcutManager&) = delete;
  ShortcutManager& operator=(const ShortcutManager&) = delete;

  const std::vector<ShortcutBinding>& bindings() const { return bindings_; }
  bool recordingShortcutsActive() const { return recordingShortcutsActive_; }
  bool isRegistered(ShortcutAction action) const { return registered_.contains(action); }

  // While suspended, presses are ignored.
  bool isSuspended() const { return isSuspended_; }
  void setSuspended(bool suspended) { isSuspended_ = suspended; }

  // Adds or drops the recording-only hot keys; the same value again does
  // nothing.
  void setRecordingShortcutsActive(bool active);
  // The Shortcuts pane unregisters everything while it records a new
  // combination, so the keys reach its field, and reloads afterwards.
  void unregisterAll();
  void reloadHotKeys();

  // Replaces the binding of the same action, saves and reloads.
  void update(const ShortcutBinding& binding);
  void restoreDefaults();

  // Nothing when the combination is free for `candidate.action`.
  std::optional<ShortcutConflict> conflict(const ShortcutBinding& candidate);
  bool isSystemHotKey(std::uint16_t keyCode, std::uint64_t modifiers) const;

  // Performs the action of a pressed hot key (see the gate in the .cpp).
  void handleHotKey(std::uint32_t id);

 private:
  void registerBinding(const ShortcutBinding& binding);
  bool recordingActionsAllowed() const;
  void perform(ShortcutAction action);

  UserDefaults& defaults_;
  HotKeyCenter& center_;
  Actions actions_;
  std::vector<ShortcutBinding> bindings_;
  std::map<ShortcutAction, std::uint32_t> registered_;  // action -> hot-key id
  bool isSuspended_ = false;
  bool recordingShortcutsActive_ = false;
};

// The hot-key modifiers of stored modifier flags: Option is Alt, Command is
// Super; flags outside the four are ignored.
std::uint32_t hotKeyModifiers(std::uint64_t storedModifiers);

}  // namespace quendix
