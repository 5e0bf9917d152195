#pragma once

#include <QWidget>
#include <functional>
#include <map>

#include "foundation/Subscription.h"
#include "settings/SettingsWindowController.h"

class QLabel;
class QScrollArea;

namespace quendix::design {
class HUDListItem;
}

namespace quendix::settings {

// The settings window's content: the sidebar of sections, a hairline, and
// the chosen section's title over its pane in a scroll area. Each change of
// section builds a new scroll area and a new pane, so the pane starts at the
// top with fresh state; callbacks that may end after that hold weak
// handles. Ctrl+1 to Ctrl+6 choose a section; Up and Down on a focused row
// walk the list without wrapping. Main thread only.
class SettingsView final : public QWidget {
 public:
  static constexpr int kSidebarWidth = 220;
  static constexpr int kHeaderHeight = 52;
  static constexpr int kPaneMaxWidth = 720;

  // Builds the pane of a section; the view owns what it returns.
  using PaneFactory = std::function<QWidget*(SettingsSection)>;

  SettingsView(SettingsNavigation& navigation, PaneFactory makePane, QWidget* parent = nullptr);

  QWidget* pane() const { return pane_; }
  QScrollArea* scrollArea() const { return scroll_; }
  QLabel* header() const { return header_; }
  design::HUDListItem* sidebarRow(SettingsSection section) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showSection(SettingsSection section);

  SettingsNavigation& navigation_;
  PaneFactory makePane_;
  std::map<SettingsSection, design::HUDListItem*> rows_;
  QWidget* detail_ = nullptr;
  QLabel* header_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* pane_ = nullptr;
  Subscription sectionObservation_;
};

}  // namespace quendix::settings
