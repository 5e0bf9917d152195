#include "support/qt/QtProbes.h"

#include <cstdlib>

#include "support/qt/QtProgramEnvironment.h"

namespace quendix::test {
namespace {

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtProgramEnvironment("offscreen"));

}  // namespace

QImage renderTransparent(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image.convertToFormat(QImage::Format_ARGB32);
}

bool near(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

}  // namespace quendix::test
