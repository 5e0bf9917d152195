#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>

#include "design/ToastCenter.h"
#include "foundation/Subscription.h"

class QSpacerItem;
class QVBoxLayout;

namespace quendix::design {

class DSButton;

// One toast as a 360 px card: kind symbol (a spinner while loading), title
// and wrapping message, the action button (only with both a title and a
// closure) and the close button (only with `onDismiss`). The stack paints
// its shadow.
class ToastView final : public QWidget {
 public:
  ToastView(const Toast& toast, std::function<void()> onAction, std::function<void()> onDismiss,
            QWidget* parent = nullptr);

  ToastId id() const { return id_; }
  DSButton* actionButton() const { return action_; }
  DSButton* closeButton() const { return close_; }
  // Pointer tracking, for the stack.
  std::function<void()> onEnter;
  std::function<void()> onLeave;

  static constexpr int kCardWidth = 360;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ToastId id_;
  DSButton* action_ = nullptr;
  DSButton* close_ = nullptr;
  QSpacerItem* closePlace_ = nullptr;
};

// The toasts of a centre as a column at the bottom (or the top) of its
// parent, oldest on top, 8 px apart, 16 px from the edges. A card under the pointer keeps its
// toast open; leaving it gives the default time again. Cards fade in and out
// over 0.2 s, at once under Reduce Motion.
class ToastStack final : public QWidget {
 public:
  enum class Edge { bottom, top };
  ToastStack(ToastCenter& center, QWidget* parent, Edge edge = Edge::bottom);

  void setReduceMotion(bool on) { reduceMotion_ = on; }
  std::vector<ToastView*> views() const;
  // The part that takes the pointer (cards and shadows); empty with no card.
  QRegion pointerRegion() const;
  // Runs after each change of `pointerRegion`, for a window made of the
  // stack alone to pass the pointer through elsewhere.
  std::function<void()> onPointerRegionChange;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  static QRect shadowRect(const QWidget* card);
  void sync();
  void fitParent();
  void updateMask();

  ToastCenter& center_;
  QVBoxLayout* column_;
  Edge edge_;
  QSpacerItem* stretch_;
  std::map<ToastId, ToastView*> views_;
  std::vector<QPointer<ToastView>> leaving_;  // fading out, out of the layout
  bool reduceMotion_ = false;
  Subscription subscription_;
};

}  // namespace quendix::design
