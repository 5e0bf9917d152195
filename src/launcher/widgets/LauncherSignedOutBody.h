#pragma once

#include <QWidget>
#include <functional>

namespace quendix::design {
class HUDButton;
}  // namespace quendix::design

namespace quendix::launcher {

// The launcher's body while nobody is signed in: the mark, "Sign in to
// record", where recordings go, and a full-width "Sign in" button that is
// the page's default button (Return presses it while the panel has the
// keyboard). The button runs `action`.
class LauncherSignedOutBody final : public QWidget {
 public:
  explicit LauncherSignedOutBody(std::function<void()> action, QWidget* parent = nullptr);
  design::HUDButton* signInButton() const { return signIn_; }

 private:
  design::HUDButton* signIn_ = nullptr;
};

}  // namespace quendix::launcher
