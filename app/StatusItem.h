#pragma once

#include <functional>
#include <memory>

class QSystemTrayIcon;
class QWidget;

namespace quendix::app {

// The program's place in the panel until the real status item lands: the
// system tray icon, or with no tray host a small frameless window at the top
// right of the first screen that never takes the focus. A click runs
// `onClick`. Main thread only.
class StatusItem {
 public:
  explicit StatusItem(std::function<void()> onClick);
  ~StatusItem();
  StatusItem(const StatusItem&) = delete;
  StatusItem& operator=(const StatusItem&) = delete;

  void install();
  void remove();

 private:
  std::function<void()> onClick_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  std::unique_ptr<QWidget> fallback_;
};

}  // namespace quendix::app
