#pragma once

#include <QLabel>
#include <QWidget>
#include <optional>

#include "design/Color.h"
#include "design/HUDIcon.h"
#include "design/HUDPalette.h"
#include "design/Wells.h"

namespace quendix::design {

// Static pieces of the HUD (see design/Wells.h). Each draws in the HUD
// palette handed down to it (HUDEnvironment.h). Key caps, dividers and wells
// are decoration: they carry no spoken name.

// One key of a shortcut on a rounded tile, at its ideal size.
class HUDKbd final : public QWidget {
 public:
  HUDKbd(const QString& text, bool onPrimary, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  bool onPrimary_;
};

// A 1 px vertical line `height` high with `leading` and `trailing` space
// beside it (mirrored right to left).
class HUDVDivider final : public QWidget {
 public:
  HUDVDivider(double height, double leading, double trailing, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double leading_;
  double trailing_;
};

// A 1 px horizontal line across the width offered.
class HUDHDivider final : public QWidget {
 public:
  explicit HUDHDivider(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
};

// An icon centred on a rounded `seg` tile of exactly size × size.
class HUDWell final : public QWidget {
 public:
  explicit HUDWell(HUDIcon icon, WellMetrics metrics = {}, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  HUDIcon icon_;
  WellMetrics metrics_;
};

// Plain text that wraps at word boundaries onto as many lines as it needs
// (never cut), with `extraLineSpacing` pixels between its lines, centred
// with `setAlignment(Qt::AlignHCenter)`, else from the leading edge. Its height
// follows its width; its ideal width is that of the text on one line.
class HUDText : public QLabel {
 public:
  HUDText(const QString& text, const QFont& font, double extraLineSpacing,
          QWidget* parent = nullptr);
  // A fixed colour; without one the text takes `defaultTextColor`.
  void setTextColor(const QColor& color);
  QColor textColor() const;
  double extraLineSpacing() const { return extraLineSpacing_; }
  // The wrapped lines' count at `width`.
  int lineCount(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The widget palette's text colour.
  virtual QColor defaultTextColor() const;

 private:
  double layOut(double width, QPainter* painter, int* lines) const;

  double extraLineSpacing_;
  QColor color_;
};

// Secondary text: `color`, or the palette's `muted` when none is given (and
// then it follows the palette), regular weight at `size` with the spacing
// its `lineHeight` asks for.
class HUDCaption final : public HUDText {
 public:
  HUDCaption(const QString& text, std::optional<Color> color = std::nullopt,
             double size = kCaptionSize, double lineHeight = kCaptionLineHeight,
             QWidget* parent = nullptr);

 protected:
  QColor defaultTextColor() const override;
};

// The heading of a group of rows: 12 px medium in `muted`, spoken as a
// heading.
class HUDSectionLabel final : public HUDText {
 public:
  explicit HUDSectionLabel(const QString& text, QWidget* parent = nullptr);

 protected:
  QColor defaultTextColor() const override;
};

}  // namespace quendix::design
