#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "account/ui/SignInWindow.h"
#include "foundation/Published.h"
#include "foundation/Required.h"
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

// What the program's sign-in window shows and follows: the program's
// flow, session, online flag and web base, and the desktop's look.
struct QtSignInWindowProgram {
  SignInFlow& flow;
  AuthService& auth;
  Published<bool>& isOnline;
  std::string webBase;
  // Its colours follow `appearance`, its toasts' motion `displayOptions`.
  Required<std::shared_ptr<AppearanceSource>> appearance;
  Required<std::shared_ptr<DisplayOptions>> displayOptions;
  // Where its frame is remembered.
  UserDefaults& defaults;
  // The window's own toast centre is registered here, so that toasts shown
  // while it is the key window ("Sign-in link copied") appear inside it.
  QtShellToasts& toasts;
  design::Announcer& announcer;
};

// The program's sign-in window controller (WM_CLASS "quendix-signin"); every
// reference outlives it.
std::unique_ptr<SignInWindowController> makeQtSignInWindowController(QtSignInWindowProgram program);

}  // namespace quendix
