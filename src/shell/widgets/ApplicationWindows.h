#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "foundation/Required.h"
#include "shell/MainMenu.h"

class QWidget;

namespace quendix {

// A top-level widget as the main menu's keys see it.
ProgramWindow programWindow(const QWidget& window);

// A reopen (a second launch with nothing to hand over) brings the program's
// ordinary windows forward, the one last used on top, with the keyboard;
// whether there was one.
bool bringOrdinaryWindowsForward();

// The main menu's program keys in the program's ordinary windows (this
// desktop has no menu bar to carry them): Ctrl+Q quits, Ctrl+, opens
// Settings, Ctrl+? opens Help. Installed once on the application.
class MainMenuKeys final : public QObject {
 public:
  struct Actions {
    // A program without an About window leaves it unset: the key is then
    // taken and does nothing.
    std::function<void()> about = {};
    Required<std::function<void()>> settings;
    // Asks to quit; the quit decision says whether it may.
    Required<std::function<void()>> terminate;
    Required<std::function<void()>> help;
  };
  explicit MainMenuKeys(Actions actions, QObject* parent = nullptr);
  ~MainMenuKeys() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Actions actions_;
};

}  // namespace quendix
