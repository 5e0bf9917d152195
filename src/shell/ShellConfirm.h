#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "design/Announcer.h"
#include "foundation/Required.h"
#include "shell/AlertPresenter.h"

namespace quendix {

class UrlOpener;

// The shell's small shared services for talking to the user outside the HUD
// panels: a non-modal question that never blocks the main thread, the
// confirmations before switching account or signing out, announcements,
// clock texts and opening addresses.
//
// Main thread only.
class ShellConfirm {
 public:
  // What the two confirmations do when the user goes ahead.
  struct Actions {
    Required<std::function<void()>> switchAccount;
    Required<std::function<void()>> signOut;
  };

  ShellConfirm(AlertPresenter& presenter, design::Announcer& announcer,
               std::shared_ptr<UrlOpener> urlOpener, Actions actions);
  ~ShellConfirm();
  ShellConfirm(const ShellConfirm&) = delete;
  ShellConfirm& operator=(const ShellConfirm&) = delete;

  // Asks without blocking; `action` runs later, only when the action button
  // is chosen. Return and closing the window choose the safe button. One
  // question at a time: while one is open a new one is dropped (its action
  // never runs) and the open one comes to the front.
  void ask(const std::string& title, const std::string& message, const std::string& safeTitle,
           const std::string& actionTitle, std::function<void()> action);
  // Whether a question waits for its answer.
  bool isAsking() const;

  // Cancel first (Return), the action second. A sheet on `window` when it
  // is given and visible, else an application-modal alert. The action runs
  // on the second button only.
  void confirmSwitchAccount(const std::string& title, const std::string& message,
                            const std::string& cancelTitle, const std::string& actionTitle,
                            bool destructive, AlertWindow window);
  void confirmSignOut(const std::string& title, const std::string& message,
                      const std::string& cancelTitle, const std::string& actionTitle,
                      bool destructive, AlertWindow window);
  // The same question for the action it is given, which runs on the second
  // button only.
  void confirm(const std::string& title, const std::string& message, const std::string& cancelTitle,
               const std::string& actionTitle, bool destructive, AlertWindow window,
               const std::function<void()>& action);
  // "Delete this recording?" for a kept recording, application-modal:
  // "Cancel" first (Return), "Delete" second and destructive. True for
  // "Delete".
  bool confirmDeletePending();

  void announce(const std::string& text, design::Announcer::Priority priority);
  // Opens `url` through the opener, which refuses what its rule does not
  // allow; returns whether it was handed on. `done` follows on the main
  // queue with whether the desktop took it, however late its opener ends.
  bool openURL(const std::string& url, Required<std::function<void(bool opened)>> done);

  // The clock text of whole seconds: "1:02:05" from an hour, "1:05" below,
  // minutes unpadded; a negative value counts as 0.
  static std::string formatDuration(std::int64_t seconds);
  // The locale that dates and durations use: the user's locale
  // (`currentLocale`, such as "en_GB") when it speaks the language of the
  // program's texts (the first of `localizations`, "en" without one),
  // otherwise that language's own locale.
  static std::string appLocale(const std::vector<std::string>& localizations,
                               const std::string& currentLocale);

 private:
  struct Prompt;

  AlertPresenter& presenter_;
  design::Announcer& announcer_;
  std::shared_ptr<UrlOpener> urlOpener_;
  Actions actions_;
  // The question being shown; also keeps it alive until it is answered.
  std::shared_ptr<Prompt> current_;
  std::shared_ptr<bool> alive_;
};

}  // namespace quendix
