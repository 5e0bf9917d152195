#pragma once

#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>

#include "launcher/LauncherModel.h"

class QLineEdit;
class QScrollArea;

namespace quendix::design {
class HUDFieldChrome;
class HUDRowButton;
class HUDText;
}  // namespace quendix::design

namespace quendix::launcher {

class LauncherText;

// The launcher's second page, where the user picks the window to record:
// the windows grouped by application, a search over application names and
// window titles, the last used window, a footer saying what happens next,
// and the pages shown while Screen Recording or Accessibility is off. Rows
// come from the model's visible-rows function, the one the arrow keys walk.
// Keys on the page: Escape leaves it, Ctrl+F goes to the search, Return
// chooses the highlighted window or starts with the picked one.
//
// It writes the search text and the open applications into the model;
// everything else goes through the model's actions. Main thread; `model`
// must outlive the view.
class LauncherWindowPicker final : public QWidget {
 public:
  explicit LauncherWindowPicker(LauncherModel& model, QWidget* parent = nullptr);
  ~LauncherWindowPicker() override;

  QLineEdit* searchField() const { return search_; }
  LauncherText* countText() const { return count_; }
  design::HUDText* footerText() const { return footer_; }
  QScrollArea* list() const { return list_; }
  QWidget* accessibilityNote() const { return accessibilityNote_; }
  QWidget* screenRecordingPage() const { return screenRecordingPage_; }
  // The window rows shown now, by window id.
  const std::map<std::uint32_t, design::HUDRowButton*>& windowRows() const { return windowRows_; }
  // The application rows shown now, by process id.
  const std::map<pid_t, design::HUDRowButton*>& appRows() const { return appRows_; }
  design::HUDRowButton* lastUsedRow() const { return lastUsed_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* makeHeader(bool withCount);
  QWidget* makeScreenRecordingPage();
  QWidget* makeListContent();
  QWidget* makeAppSection(const PickerVisibleApp& entry, std::optional<std::uint32_t> highlight,
                          std::optional<std::uint32_t> chosen, QWidget* parent);
  void rebuildList();
  void refreshAccess();
  void refreshCount();
  void refreshFooter();
  void refreshQuery();
  void pressReturn();

  LauncherModel& model_;
  QWidget* normalPage_ = nullptr;
  QWidget* screenRecordingPage_ = nullptr;
  QWidget* accessibilityNote_ = nullptr;
  LauncherText* count_ = nullptr;
  design::HUDFieldChrome* searchChrome_ = nullptr;
  QLineEdit* search_ = nullptr;
  QScrollArea* list_ = nullptr;
  design::HUDText* footer_ = nullptr;
  std::map<std::uint32_t, design::HUDRowButton*> windowRows_;
  std::map<pid_t, design::HUDRowButton*> appRows_;
  design::HUDRowButton* lastUsed_ = nullptr;
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

}  // namespace quendix::launcher
