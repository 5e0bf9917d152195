#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/AppStateModel.h"
#include "shell/ShortcutBinding.h"

namespace quendix {

// The status menu as data: what it holds in each phase of the program, built
// afresh every time it opens. The views turn it into a toolkit menu; the
// actions are performed by StatusBarMenuController. Pure: any thread.

enum class StatusMenuAction {
  none,
  newRecording,
  signIn,
  openSetup,
  openSettings,
  openHelp,
  toggleNotes,
  focusRecordingBar,
  pauseOrResume,
  stopAndUpload,
  restartRecording,
  deleteRecording,
  toggleRecordingBar,
  cancelCountdown,
  showUpload,
  restartToUpdate,
  quit,
  // These act on the item's represented object.
  uploadPending,
  showPendingFiles,
  deletePending,
  openRecent,
  copyRecentLink,
};

// A key shown beside an item, in this desktop's modifiers: the menus'
// Command is Control here, while a hot key's Option is Alt and its Command
// is Super.
struct MenuKeyEquivalent {
  enum Modifier : unsigned { shift = 1, control = 2, alt = 4, super = 8 };
  std::string key;  // one character, lower case; " " for Space, "\r" for Return
  unsigned modifiers = 0;

  bool operator==(const MenuKeyEquivalent&) const = default;
};

struct StatusMenuItem {
  enum class Kind { item, separator, header };
  Kind kind = Kind::item;
  std::string title;
  StatusMenuAction action = StatusMenuAction::none;
  std::optional<MenuKeyEquivalent> keyEquivalent;
  bool enabled = true;
  int indentation = 0;
  // The kept recording's id, or the recent recording's URL text.
  std::optional<std::string> representedObject;
  std::vector<StatusMenuItem> submenu;

  bool operator==(const StatusMenuItem&) const = default;
};

struct StatusMenuDescription {
  std::vector<StatusMenuItem> items;
  // The first header, which ticks while the menu is open.
  std::optional<std::size_t> headerIndex;
};

// Everything the menu reads when it is built.
struct StatusMenuInputs {
  AppStateModel::Activity activity;
  std::int64_t elapsedSeconds = 0;
  bool isSignedIn = false;
  bool isSetupComplete = false;
  std::vector<AppStateModel::PendingRecording> pendingRecordings;
  std::vector<AppStateModel::RecentItem> recent;
  std::vector<ShortcutBinding> bindings;
  // An update is downloaded and waits with nobody having asked to install
  // it at once, and the updater is not busy.
  bool updateReadyToRestart = false;
  // The time-left text of the first running upload job, if it has one.
  std::optional<std::string> runningUploadTimeLeft;
  std::chrono::system_clock::time_point now;
  std::string appLocale;      // dates and durations
  std::string currentLocale;  // percentages
  std::string timeZone;       // empty: the default
};

inline constexpr std::chrono::seconds kPendingWaitingSinceAfter{604800};

StatusMenuDescription statusMenuDescription(const StatusMenuInputs& inputs);
// The launcher's overflow menu: notes, setup, the kept and recent
// recordings, the update restart and Quit. No header ticks in it.
StatusMenuDescription launcherMenuDescription(const StatusMenuInputs& inputs);

// "● Recording · 1:05", "❚❚ Paused · 1:05" or "Saving recording…".
std::string statusMenuRecordingHeaderTitle(AppStateModel::Activity::Kind kind,
                                           std::int64_t elapsedSeconds);
std::string statusMenuUploadHeaderTitle(std::optional<double> progress,
                                        const std::optional<std::string>& timeLeft,
                                        const std::string& currentLocale);
// The title of a recent recording: its title, then " · " and its length in
// whole minutes (at least 1) when it has one.
std::string statusMenuRecentTitle(const AppStateModel::RecentItem& item,
                                  const std::string& appLocale);
// The key of the action's first binding, when it is enabled and has a key
// that the key-character table names with one character.
std::optional<MenuKeyEquivalent> statusMenuKeyEquivalent(
    const std::vector<ShortcutBinding>& bindings, ShortcutAction action);

}  // namespace quendix

namespace quendix {

// How a header's first characters are coloured: "●" in the recording
// colour, "❚❚" in the warning colour.
struct StatusMenuHeaderAccent {
  enum class Color { recording, warning };
  Color color;
  std::size_t bytes;  // the UTF-8 length of the coloured lead
};
std::optional<StatusMenuHeaderAccent> statusMenuHeaderAccent(const std::string& text);

}  // namespace quendix
