#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "shell/DockIconPolicy.h"
#include "shell/MainMenu.h"

class QWidget;

namespace quendix {

// The program's windows as the Dock rule and the main menu see them. A
// window is ordinary (it counts for the Dock rule and takes the main menu's
// keys) when it has a title bar and is not a floating panel, or when its
// `kIdentifierProperty` is DockIconPolicy::kCountsAsWindowIdentifier.

inline constexpr const char* kIdentifierProperty = "quendixWindowIdentifier";

DockIconPolicy::Window dockIconWindow(const QWidget& window);
// Every top-level widget of the program, in Qt's order.
std::vector<DockIconPolicy::Window> dockIconWindows();

// Watches every window of the program and asks the policy for a check on
// each show, hide, close, minimise and activation. Installed once on the
// application. Main thread only.
class DockIconWindowWatcher final : public QObject {
 public:
  explicit DockIconWindowWatcher(DockIconPolicy& policy, QObject* parent = nullptr);
  ~DockIconWindowWatcher() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DockIconPolicy& policy_;
};

// The main menu's program keys in the program's ordinary windows (this
// desktop has no menu bar to carry them): Ctrl+Q quits, Ctrl+, opens
// Settings, Ctrl+? opens Help. Installed once on the application.
class MainMenuKeys final : public QObject {
 public:
  struct Actions {
    std::function<void()> about;
    std::function<void()> settings;
    // Asks to quit; the quit decision says whether it may.
    std::function<void()> terminate;
    std::function<void()> help;
  };
  explicit MainMenuKeys(Actions actions, QObject* parent = nullptr);
  ~MainMenuKeys() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Actions actions_;
};

}  // namespace quendix
