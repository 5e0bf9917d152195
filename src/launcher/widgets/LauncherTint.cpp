#include "launcher/widgets/LauncherTint.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Wells.h"

namespace quendix::launcher {

namespace {

class PaletteFollower final : public QObject {
 public:
  PaletteFollower(QWidget* widget, std::function<void(const design::HUDPalette&)> apply)
      : QObject(widget), widget_(widget), apply_(std::move(apply)) {
    widget->installEventFilter(this);
    apply_(design::hudPaletteOf(widget_));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ &&
        (event->type() == QEvent::Show || event->type() == QEvent::StyleChange ||
         event->type() == QEvent::ParentChange)) {
      apply_(design::hudPaletteOf(widget_));
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* widget_;
  std::function<void(const design::HUDPalette&)> apply_;
};

}  // namespace

void followHUDPalette(QWidget* widget, std::function<void(const design::HUDPalette&)> apply) {
  new PaletteFollower(widget, std::move(apply));
}

void tint(design::HUDGlyph* glyph, PaletteRole role) {
  followHUDPalette(glyph, [glyph, role](const design::HUDPalette& hud) {
    glyph->setColor(design::toQColor(hud.*role));
  });
}

void tint(design::HUDSpinner* spinner, PaletteRole role) {
  followHUDPalette(spinner, [spinner, role](const design::HUDPalette& hud) {
    spinner->setColor(design::toQColor(hud.*role));
  });
}

void tint(design::HUDText* text, PaletteRole role) {
  followHUDPalette(text, [text, role](const design::HUDPalette& hud) {
    text->setTextColor(design::toQColor(hud.*role));
  });
}

}  // namespace quendix::launcher
