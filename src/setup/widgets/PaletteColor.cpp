#include "setup/widgets/PaletteColor.h"

#include <QEvent>
#include <QWidget>

#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::setup {

namespace {

class ColorFollower final : public QObject {
 public:
  ColorFollower(QWidget* widget, std::function<design::Color(const design::HUDPalette&)> pick,
                std::function<void(const QColor&)> apply)
      : QObject(widget), widget_(widget), pick_(std::move(pick)), apply_(std::move(apply)) {
    widget->installEventFilter(this);
    update();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ &&
        (event->type() == QEvent::StyleChange || event->type() == QEvent::Show ||
         event->type() == QEvent::ParentChange)) {
      update();
    }
    return false;
  }

 private:
  void update() { apply_(design::toQColor(pick_(design::hudPaletteOf(widget_)))); }

  QWidget* widget_;
  std::function<design::Color(const design::HUDPalette&)> pick_;
  std::function<void(const QColor&)> apply_;
};

}  // namespace

void followHUDColor(QWidget* widget, std::function<design::Color(const design::HUDPalette&)> pick,
                    std::function<void(const QColor&)> apply) {
  new ColorFollower(widget, std::move(pick), std::move(apply));
}

}  // namespace quendix::setup
