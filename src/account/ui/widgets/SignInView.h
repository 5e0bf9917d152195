#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "account/ui/SignInWindow.h"
#include "foundation/Subscription.h"

class QVBoxLayout;

namespace quendix {

class AppearanceSource;
class DisplayOptions;
class ShellHiddenShortcut;
class QtShellToasts;
class UserDefaults;
namespace design {
class Announcer;
}

// The sign-in window's content: the banner, then the idle or the waiting
// state, redrawn from `signInViewState` at every change. Return presses
// the state's main button and Escape goes idle or closes, by hidden
// window shortcuts.
class SignInView final : public QWidget {
 public:
  SignInView(std::shared_ptr<SignInWindowModel> model, std::string webBase,
             QWidget* parent = nullptr);

  const SignInViewState& shownState() const { return state_; }
  ShellHiddenShortcut* escapeShortcut() const { return escape_; }
  ShellHiddenShortcut* returnShortcut() const { return return_; }

 private:
  void rebuild();
  void pressDefault();

  std::shared_ptr<SignInWindowModel> model_;
  const std::string webBase_;
  SignInViewState state_;
  QVBoxLayout* layout_ = nullptr;
  QPointer<QWidget> body_;
  ShellHiddenShortcut* escape_ = nullptr;
  ShellHiddenShortcut* return_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

// The program's sign-in window controller over the program's flow, network
// flag and session (WM_CLASS "quendix-signin"). The window carries a toast
// centre of its own, registered with `toasts` so that toasts shown while it
// is the key window ("Sign-in link copied") appear inside it. Its colours
// follow `appearance`, its toasts' motion `displayOptions`; its frame is
// remembered in the program's settings `defaults`. The first call's
// arguments count.
SignInWindowController& qtSignInWindowController(std::shared_ptr<AppearanceSource> appearance,
                                                 std::shared_ptr<DisplayOptions> displayOptions,
                                                 UserDefaults& defaults,
                                                 QtShellToasts* toasts = nullptr,
                                                 design::Announcer* announcer = nullptr);

}  // namespace quendix
