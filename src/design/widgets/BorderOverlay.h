#pragma once

#include <QWidget>
#include <functional>

class QPainter;

namespace quendix::design {

// A border drawn over a box's content (a note box's or a field's edge, which
// content reaching the edge must not hide): a mouse-transparent child that
// covers its parent, stays above the parent's other children and paints
// with `paint` (an antialiased painter and its own rectangle).
class BorderOverlay final : public QWidget {
 public:
  using Paint = std::function<void(QPainter& painter, const QRectF& rect)>;
  BorderOverlay(QWidget* box, Paint paint);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Paint paint_;
};

}  // namespace quendix::design
