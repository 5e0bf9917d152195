#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "design/Components.h"
#include "design/HUDIcon.h"
#include "design/NoteBox.h"

class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QVBoxLayout;

namespace quendix::design {

class HUDButton;
class HUDGlyph;
class HUDIconButton;
class HUDNoteBox;

// The frame every banner is built on: the tone's note box filling the
// banner, the icon in a column of its own, the texts beside it, and room
// under them for an action row. Colours come from `applyColors`, when the
// banner is finished, when it is shown and when its palette changes.
class HUDBannerFrame : public QWidget {
 public:
  HUDNoteBox* box() const { return box_; }

 protected:
  HUDBannerFrame(HUDNoteTone tone, HUDIcon icon, QWidget* parent);

  HUDGlyph* iconGlyph() const { return icon_; }
  // Adds a text under the ones before it.
  void addText(QWidget* text);
  // The row of icon and texts, for a control in its trailing corner.
  QHBoxLayout* row() const { return row_; }
  // The column under the row, for an action row.
  QVBoxLayout* column() const { return column_; }
  // Ends the building: the banner takes the width offered, and its colours.
  void finish();

  virtual void applyColors() = 0;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  HUDNoteBox* box_ = nullptr;
  HUDGlyph* icon_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QHBoxLayout* row_ = nullptr;
  QVBoxLayout* texts_ = nullptr;
  bool finished_ = false;
};

// An inline message in HUD style (the setup window's notices): the kind's
// icon, a semibold title (spoken after the kind's prefix, "Error: …"), an
// optional message, an optional outline action button (only with both a
// title and an action) lined up under the title, and an optional 24 px
// dismiss button in the top trailing corner, on the kind's tinted note box.
// Takes the width offered; long texts wrap and make it taller. It never
// removes itself: dismissing only runs `onDismiss`.
class HUDBanner final : public HUDBannerFrame {
 public:
  struct Content {
    BannerKind kind = BannerKind::info;
    QString title;
    std::optional<QString> message = std::nullopt;
    std::optional<QString> actionTitle = std::nullopt;
    std::function<void()> action = nullptr;
    std::function<void()> onDismiss = nullptr;
  };
  explicit HUDBanner(Content content, QWidget* parent = nullptr);

  QLabel* titleLabel() const { return title_; }
  QWidget* messageView() const { return message_; }
  HUDButton* actionButton() const { return action_; }
  HUDIconButton* dismissButton() const { return dismiss_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void applyColors() override;

 private:
  void placeDismiss();

  Content content_;
  QLabel* title_ = nullptr;
  QWidget* message_ = nullptr;
  HUDButton* action_ = nullptr;
  HUDIconButton* dismiss_ = nullptr;
  QSpacerItem* dismissPlace_ = nullptr;
};

}  // namespace quendix::design
