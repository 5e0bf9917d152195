#pragma once

#include <QLayout>
#include <QWidget>
#include <functional>
#include <optional>

#include "design/Components.h"
#include "design/Theme.h"

class QLabel;
class QSpacerItem;
class QVBoxLayout;

namespace quendix::design {

class DSButton;

// A rounded (12 px), bordered card that stacks its children vertically,
// 16 px apart, inside `padding`. Add children to `contentLayout()`.
class DSCard final : public QWidget {
 public:
  explicit DSCard(double padding, QWidget* parent = nullptr);
  QVBoxLayout* contentLayout() const { return layout_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* layout_;
};

// A card's title (heading style) and optional description (body style,
// wrapping, never cut).
class DSCardHeader final : public QWidget {
 public:
  DSCardHeader(const QString& title, std::optional<QString> description, QWidget* parent = nullptr);
  QLabel* titleLabel() const { return title_; }
  QLabel* descriptionLabel() const { return description_; }

 private:
  QLabel* title_;
  QLabel* description_ = nullptr;
};

// An inline message: the kind's symbol, the title (spoken with the kind's
// prefix), an optional message, an optional action (only with both a title
// and a closure) and an optional dismiss button. Spans the width offered;
// long texts wrap and the banner grows in height.
class DSBanner final : public QWidget {
 public:
  struct Content {
    BannerKind kind = BannerKind::info;
    QString title;
    std::optional<QString> message = std::nullopt;
    std::optional<QString> actionTitle = std::nullopt;
    std::function<void()> action = nullptr;
    std::function<void()> onDismiss = nullptr;
    bool compact = false;
  };
  explicit DSBanner(Content content, QWidget* parent = nullptr);

  QLabel* titleLabel() const { return title_; }
  QWidget* actionButton() const { return action_; }
  DSButton* dismissButton() const { return dismiss_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  Content content_;
  QLabel* title_ = nullptr;
  QWidget* action_ = nullptr;
  DSButton* dismiss_ = nullptr;
  QSpacerItem* dismissPlace_ = nullptr;
};

// Puts a trailing accessory beside the content while both fit at their
// minimum widths, else under it, indented by `stackedIndent`, 8 px below.
class DSAccessoryRowLayout final : public QLayout {
 public:
  DSAccessoryRowLayout(QWidget* content, QWidget* accessory, double spacing, double stackedIndent,
                       QWidget* parent = nullptr);
  ~DSAccessoryRowLayout() override;

  bool stacked() const { return stacked_; }

  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

 private:
  int arrange(const QRect& rect, bool apply);

  QList<QLayoutItem*> items_;  // content, accessory
  double spacing_;
  double stackedIndent_;
  bool stacked_ = false;
};

}  // namespace quendix::design
