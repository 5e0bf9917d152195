#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "design/Components.h"

class QLabel;
class QSpacerItem;

namespace quendix::design {

class HUDButton;
class HUDIconButton;
class HUDNoteBox;

// An inline message in HUD style (the setup window's notices): the kind's
// icon, a semibold title (spoken after the kind's prefix, "Error: …"), an
// optional message, an optional outline action button (only with both a
// title and an action) lined up under the title, and an optional 24 px
// dismiss button in the top trailing corner, on the kind's tinted note box.
// Takes the width offered; long texts wrap and make it taller. It never
// removes itself: dismissing only runs `onDismiss`.
class HUDBanner final : public QWidget {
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
  HUDNoteBox* box() const { return box_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyColors();
  void placeDismiss();

  Content content_;
  HUDNoteBox* box_ = nullptr;
  QWidget* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QWidget* message_ = nullptr;
  HUDButton* action_ = nullptr;
  HUDIconButton* dismiss_ = nullptr;
  QSpacerItem* dismissPlace_ = nullptr;
};

}  // namespace quendix::design
