#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Signal.h"
#include "shell/ShortcutBinding.h"

namespace quendix {
class ShortcutManager;
namespace design {
class Announcer;
}
}  // namespace quendix

namespace quendix::settings {

// Every key press of the program while installed, before any window sees
// it; the key handed on is taken. The Qt backend is an application event
// filter (key presses and shortcut overrides; modifier-only presses are
// dropped). Main thread only.
class ShortcutKeyTap {
 public:
  using Handler = std::function<void(std::uint16_t keyCode, std::uint64_t modifiers)>;
  virtual ~ShortcutKeyTap() = default;
  virtual void install(Handler handler) = 0;
  virtual void remove() = 0;
};

// The one key monitor of the shortcut fields: while it runs, no hot key of
// the program is registered, so every combination reaches the field; when
// it stops, the hot keys are registered again. Main thread only.
class ShortcutRecorderMonitor {
 public:
  ShortcutRecorderMonitor(ShortcutManager& manager, ShortcutKeyTap& tap);
  ~ShortcutRecorderMonitor();
  ShortcutRecorderMonitor(const ShortcutRecorderMonitor&) = delete;
  ShortcutRecorderMonitor& operator=(const ShortcutRecorderMonitor&) = delete;

  void start(ShortcutKeyTap::Handler handler);
  // Removes the tap if one is installed, then registers the hot keys again
  // in either case.
  void stop();
  bool isRunning() const { return running_; }

 private:
  ShortcutManager& manager_;
  ShortcutKeyTap& tap_;
  bool running_ = false;
};

// Tokens of a shortcut: the modifier names in the order Ctrl, Alt, Shift,
// Super, then the key.
std::vector<std::string> shortcutTokens(std::uint16_t keyCode, std::uint64_t modifiers);
// "Alt Shift R".
std::string spokenShortcut(std::uint16_t keyCode, std::uint64_t modifiers);

// The Shortcuts pane: the bindings as the pane last wrote them, the field
// that listens and the message under each row. Every change is saved and
// the hot keys registered again in the same step. Main thread only.
class ShortcutsPaneModel {
 public:
  static constexpr const char* kNoModifierMessage =
      "Use at least one of Ctrl, Alt, Shift or Super with a key.";
  static constexpr std::uint16_t kEscapeKey = 53;

  struct Dependencies {
    ShortcutManager& manager;
    ShortcutRecorderMonitor& monitor;
    design::Announcer& announcer;
    // A success toast in the window that is key (the shell's toast).
    std::function<void(const std::string& title)> showSuccessToast;
  };

  explicit ShortcutsPaneModel(Dependencies dependencies);
  // Ends listening, as the pane leaving the screen does.
  ~ShortcutsPaneModel();
  ShortcutsPaneModel(const ShortcutsPaneModel&) = delete;
  ShortcutsPaneModel& operator=(const ShortcutsPaneModel&) = delete;

  const std::vector<ShortcutBinding>& bindings() const { return bindings_; }
  std::optional<ShortcutAction> listening() const { return listening_; }
  std::optional<std::string> error(ShortcutAction action) const;

  // A click on the field of `action`.
  void toggleListening(ShortcutAction action);
  void startListening(ShortcutAction action);
  // A key press while `action`'s field listens.
  void acceptRecordedShortcut(std::uint16_t keyCode, std::uint64_t modifiers,
                              ShortcutAction action);
  void clearBinding(ShortcutAction action);
  void setBinding(const ShortcutBinding& binding);
  void restoreDefaults();
  // The pane leaves the screen.
  void stopListening();

  struct Row {
    ShortcutAction action;
    std::string title;
    std::string subtitle;  // the message when there is one, else the help
    bool subtitleIsError = false;
    bool isListening = false;
    bool isInvalid = false;
    // The field: "Type a shortcut…", the key cap's text, or "Not set".
    std::string fieldText;
    bool fieldIsKeyCap = false;
    bool clearEnabled = false;
    std::string clearLabel;  // spoken
    std::string fieldLabel;  // spoken: "{action} shortcut"
    std::string fieldValue;  // spoken
    std::string fieldHint;   // spoken
    std::string rowHint;     // "Error: {message}" or empty
  };
  std::vector<Row> rows() const;

  // After every change of what the rows show.
  Signal<> changed;

 private:
  void endListening();

  ShortcutManager& manager_;
  ShortcutRecorderMonitor& monitor_;
  design::Announcer& announcer_;
  std::function<void(const std::string&)> showSuccessToast_;
  std::vector<ShortcutBinding> bindings_;
  std::optional<ShortcutAction> listening_;
  std::map<ShortcutAction, std::string> errors_;
};

}  // namespace quendix::settings
