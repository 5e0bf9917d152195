#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <functional>

#include "design/Theme.h"

namespace quendix::design {

// Plain text in a colour token, following its window's colour scheme;
// wraps, never cut.
class TokenLabel final : public QLabel {
 public:
  TokenLabel(const QString& text, Theme::ColorToken color, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyColor();
  Theme::ColorToken color_;
};

// A text button drawn as a link (token `link`), without a plate.
class LinkButton final : public QAbstractButton {
 public:
  LinkButton(const QString& title, std::function<void()> action, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quendix::design
