#include "shell/StatusMenuModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "design/PercentText.h"
#include "shell/MenuBarFormatting.h"
#include "shell/ShellConfirm.h"
#include "shell/ShortcutBindings.h"

namespace quendix {

namespace {

using Kind = AppStateModel::Activity::Kind;
using Item = StatusMenuItem;
using Action = StatusMenuAction;

constexpr const char* kRecordingMark = "●";
constexpr const char* kPausedMark = "❚❚";
constexpr const char* kHeaderDateSkeleton = "dMMM";

std::size_t codePoints(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

Item separator() {
  Item item;
  item.kind = Item::Kind::separator;
  return item;
}

// A submenu item that acts on one recording, named by `object`.
Item objectItem(std::string title, Action action, const std::string& object) {
  Item item;
  item.title = std::move(title);
  item.action = action;
  item.representedObject = object;
  return item;
}

// Builds one menu; the first header added is the one that ticks.
class Builder {
 public:
  explicit Builder(const StatusMenuInputs& inputs) : in_(inputs) {}

  Item& add(std::string title, Action action, std::optional<ShortcutAction> shortcut = {},
            bool enabled = true) {
    Item item;
    item.title = std::move(title);
    item.action = action;
    item.enabled = enabled;
    if (shortcut) item.keyEquivalent = statusMenuKeyEquivalent(in_.bindings, *shortcut);
    menu_.items.push_back(std::move(item));
    return menu_.items.back();
  }
  Item& addWithKey(std::string title, Action action, std::string key, unsigned modifiers) {
    Item& item = add(std::move(title), action);
    item.keyEquivalent = MenuKeyEquivalent{std::move(key), modifiers};
    return item;
  }
  void addSeparator() { menu_.items.push_back(separator()); }
  void addHeader(std::string title) {
    Item item;
    item.kind = Item::Kind::header;
    item.title = std::move(title);
    item.enabled = false;
    if (!menu_.headerIndex) menu_.headerIndex = menu_.items.size();
    menu_.items.push_back(std::move(item));
  }

  void addRecordingItems() {
    const Kind kind = in_.activity.kind;
    const bool live = kind != Kind::saving;
    addHeader(statusMenuRecordingHeaderTitle(kind, in_.elapsedSeconds));
    add(kind == Kind::paused ? "Resume" : "Pause", Action::pauseOrResume,
        ShortcutAction::pauseResumeRecording, live);
    add("Stop and upload", Action::stopAndUpload, ShortcutAction::completeRecording, live);
    add("Restart…", Action::restartRecording, ShortcutAction::restartRecording, live);
    add("Delete recording…", Action::deleteRecording, ShortcutAction::cancelRecording, live);
    addSeparator();
    // The same title whether or not the bar is hidden: the action toggles.
    add("Hide recording bar", Action::toggleRecordingBar,
        ShortcutAction::toggleRecordingControls, live);
    add("Focus recording bar", Action::focusRecordingBar, ShortcutAction::focusRecordingBar);
    add("Notes", Action::toggleNotes, ShortcutAction::toggleSpeakerNotes);
    addSeparator();
    add("Quit Quendix…", Action::quit);
  }

  void addIdleItems(bool busy) {
    if (in_.isSignedIn) {
      add("New recording", Action::newRecording, ShortcutAction::openLauncher);
      if (!in_.isSetupComplete) add("Finish setup…", Action::openSetup);
      addPendingSection();
      addRecentSection();
    } else {
      add("Sign in…", Action::signIn);
      if (!in_.isSetupComplete) add("Finish setup…", Action::openSetup);
    }
    addSeparator();
    add("Notes", Action::toggleNotes, ShortcutAction::toggleSpeakerNotes);
    addWithKey("Settings…", Action::openSettings, ",", MenuKeyEquivalent::control);
    add("Help", Action::openHelp);
    addSeparator();
    if (in_.updateReadyToRestart && !busy) add("Restart to update", Action::restartToUpdate);
    // Quitting during an upload asks first, so it takes no key then.
    if (busy) {
      add("Quit Quendix…", Action::quit);
    } else {
      addWithKey("Quit Quendix", Action::quit, "q", MenuKeyEquivalent::control);
    }
  }

  void addPendingSection() {
    const auto& pending = in_.pendingRecordings;
    if (pending.empty()) return;
    addSeparator();
    if (in_.now - pending.front().createdAt > kPendingWaitingSinceAfter) {
      const std::string date = formatDate(pending.front().createdAt, kHeaderDateSkeleton,
                                          in_.appLocale, in_.timeZone);
      addHeader(std::to_string(pending.size()) +
                (pending.size() == 1 ? " recording" : " recordings") + " waiting since " + date);
    } else {
      addHeader("Waiting to upload");
    }
    for (const auto& recording : pending) {
      Item& item = add(
          "Recording from " + recordingDateText(recording.createdAt, in_.appLocale, in_.timeZone),
          Action::none);
      item.indentation = 1;
      item.submenu = {objectItem("Upload now", Action::uploadPending, recording.id),
                      objectItem("Show files", Action::showPendingFiles, recording.id),
                      separator(),
                      objectItem("Delete recording…", Action::deletePending, recording.id)};
    }
  }

  void addRecentSection() {
    if (in_.recent.empty()) return;
    addSeparator();
    addHeader("Recent");
    for (const auto& recent : in_.recent) {
      Item& item = add(statusMenuRecentTitle(recent, in_.appLocale), Action::none);
      item.indentation = 1;
      item.submenu = {objectItem("Open in Quendix", Action::openRecent, recent.url),
                      objectItem("Copy link", Action::copyRecentLink, recent.url)};
    }
  }

  StatusMenuDescription take() { return std::move(menu_); }
  void clearHeader() { menu_.headerIndex.reset(); }

 private:
  const StatusMenuInputs& in_;
  StatusMenuDescription menu_;
};

}  // namespace

std::optional<MenuKeyEquivalent> statusMenuKeyEquivalent(
    const std::vector<ShortcutBinding>& bindings, ShortcutAction action) {
  const auto binding = std::find_if(bindings.begin(), bindings.end(),
                                    [action](const auto& b) { return b.action == action; });
  if (binding == bindings.end() || !binding->isSet()) return std::nullopt;
  std::string key;
  if (binding->keyCode == 49) {
    key = " ";
  } else if (binding->keyCode == 36) {
    key = "\r";
  } else {
    key = shortcutKeyName(binding->keyCode);
    // Names the table does not hold ("Key 50") and multi-letter ones ("F5",
    // "Space") give no key equivalent.
    if (codePoints(key) != 1) return std::nullopt;
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const std::uint64_t m = binding->modifiers & shortcut_modifier::mask;
  unsigned modifiers = 0;
  if (m & shortcut_modifier::shift) modifiers |= MenuKeyEquivalent::shift;
  if (m & shortcut_modifier::control) modifiers |= MenuKeyEquivalent::control;
  if (m & shortcut_modifier::option) modifiers |= MenuKeyEquivalent::alt;
  if (m & shortcut_modifier::command) modifiers |= MenuKeyEquivalent::super;
  return MenuKeyEquivalent{key, modifiers};
}

std::string statusMenuRecordingHeaderTitle(Kind kind, std::int64_t elapsedSeconds) {
  const std::string time = ShellConfirm::formatDuration(elapsedSeconds);
  if (kind == Kind::paused) return std::string(kPausedMark) + " Paused · " + time;
  if (kind == Kind::saving) return "Saving recording…";
  return std::string(kRecordingMark) + " Recording · " + time;
}

std::string statusMenuUploadHeaderTitle(std::optional<double> progress,
                                        const std::optional<std::string>& timeLeft,
                                        const std::string& currentLocale) {
  if (!progress) return "Uploading…";
  std::string title = "Uploading · " + design::percentText(*progress, currentLocale);
  if (timeLeft) title += " · " + *timeLeft;
  return title;
}

std::string statusMenuRecentTitle(const AppStateModel::RecentItem& item,
                                  const std::string& appLocale) {
  if (!item.durationSeconds) return item.title;
  const auto minutes = std::max<std::int64_t>(
      1, static_cast<std::int64_t>(std::round(*item.durationSeconds / 60.0)));
  std::string duration = shortMinutesText(minutes, appLocale);
  if (duration.empty()) duration = ShellConfirm::formatDuration(minutes * 60);
  return item.title + " · " + duration;
}

std::optional<StatusMenuHeaderAccent> statusMenuHeaderAccent(const std::string& text) {
  const std::string recording = kRecordingMark;
  const std::string paused = kPausedMark;
  if (text.starts_with(recording))
    return StatusMenuHeaderAccent{StatusMenuHeaderAccent::Color::recording, recording.size()};
  if (text.starts_with(paused))
    return StatusMenuHeaderAccent{StatusMenuHeaderAccent::Color::warning, paused.size()};
  return std::nullopt;
}

StatusMenuDescription statusMenuDescription(const StatusMenuInputs& inputs) {
  Builder b(inputs);
  const auto& activity = inputs.activity;
  switch (activity.kind) {
    case Kind::countdown:
      b.addHeader(activity.remaining
                      ? "Recording starts in " + std::to_string(*activity.remaining)
                      : std::string("Starting recording…"));
      b.add("Cancel", Action::cancelCountdown);
      b.addSeparator();
      b.add("Quit Quendix…", Action::quit);
      break;
    case Kind::recording:
    case Kind::paused:
    case Kind::saving:
      b.addRecordingItems();
      break;
    case Kind::uploading:
      b.addHeader(statusMenuUploadHeaderTitle(activity.progress, inputs.runningUploadTimeLeft,
                                              inputs.currentLocale));
      b.add("Show upload", Action::showUpload);
      b.addSeparator();
      b.addIdleItems(true);
      break;
    case Kind::idle:
      b.addIdleItems(false);
      break;
  }
  return b.take();
}

StatusMenuDescription launcherMenuDescription(const StatusMenuInputs& inputs) {
  Builder b(inputs);
  b.add("Notes", Action::toggleNotes, ShortcutAction::toggleSpeakerNotes);
  if (!inputs.isSetupComplete) b.add("Finish setup…", Action::openSetup);
  if (inputs.isSignedIn) {
    b.addPendingSection();
    b.addRecentSection();
  }
  b.addSeparator();
  if (inputs.updateReadyToRestart) b.add("Restart to update", Action::restartToUpdate);
  b.addWithKey("Quit Quendix", Action::quit, "q", MenuKeyEquivalent::control);
  b.clearHeader();
  return b.take();
}

}  // namespace quendix
