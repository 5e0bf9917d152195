#pragma once

#include <QLayout>
#include <QWidget>
#include <functional>
#include <optional>

#include "design/Color.h"
#include "design/HUDIcon.h"
#include "design/SettingsRows.h"

namespace quendix::design {

class HUDCaption;
class HUDInfoButton;
class HUDSectionLabel;
class HUDSwitch;
class HUDText;

// Gives any row the settings-row frame: the insets as its layout's margins,
// a minimum height of 52, and a 1 px `hair` line along its top edge across
// its full width (a mouse-transparent child kept above the content). Rows
// the settings window and the setup build themselves use it too.
void hudSettingsRowFrame(QWidget* row, SettingsRowInsets insets = kSettingsRowInsets);

// One row of a settings card: an optional leading view (usually a well), a
// title (wrapping, never cut) with an optional info button, an optional
// subtitle, and the accessory beside the text, or under it, indented by 38
// after a leading view, when the row is too narrow for both. Texts are shown
// verbatim.
class HUDSettingsRow final : public QWidget {
 public:
  struct Texts {
    QString title;
    std::optional<QString> subtitle = std::nullopt;
    // None: the caption's own `muted`.
    std::optional<Color> subtitleColor = std::nullopt;
    // The explanation behind an info button; none: no button.
    std::optional<QString> info = std::nullopt;
  };
  // `leading` may be null; the row takes both widgets over.
  HUDSettingsRow(Texts texts, QWidget* leading, QWidget* accessory, QWidget* parent = nullptr);

  bool isStacked() const;
  QWidget* leading() const { return leading_; }
  QWidget* accessory() const { return accessory_; }
  HUDInfoButton* infoButton() const { return info_; }
  HUDText* titleText() const { return title_; }
  HUDCaption* subtitleText() const { return subtitle_; }

 private:
  class Layout;
  QWidget* leading_;
  QWidget* accessory_;
  HUDText* title_ = nullptr;
  HUDInfoButton* info_ = nullptr;
  HUDCaption* subtitle_ = nullptr;
  Layout* layout_ = nullptr;
};

// A row with an icon well and a switch, the switch spoken by the row's title.
// The value stays the caller's: `onToggle` gets each new value.
class HUDSwitchRow final : public QWidget {
 public:
  HUDSwitchRow(const QString& title, std::optional<QString> subtitle, std::optional<QString> info,
               HUDIcon icon, bool isOn, std::function<void(bool)> onToggle,
               QWidget* parent = nullptr);
  HUDSettingsRow* row() const { return row_; }
  HUDSwitch* toggle() const { return switch_; }

 private:
  HUDSettingsRow* row_;
  HUDSwitch* switch_;
};

// A group of rows: an optional heading, a rounded `panel2` card with a 1 px
// `border` holding the rows with nothing between them (each row's own top
// line separates it from the one above; the card hides the first row's), and
// an optional caption under the card.
class HUDSettingsSection final : public QWidget {
 public:
  HUDSettingsSection(std::optional<QString> title, std::optional<QString> footer,
                     QWidget* parent = nullptr);
  void addRow(QWidget* row);
  QWidget* card() const;
  HUDSectionLabel* heading() const { return heading_; }
  HUDCaption* footer() const { return footer_; }

 private:
  class Card;
  HUDSectionLabel* heading_ = nullptr;
  Card* card_ = nullptr;
  HUDCaption* footer_ = nullptr;
};

}  // namespace quendix::design
