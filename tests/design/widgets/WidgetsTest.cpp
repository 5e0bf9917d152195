#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>
#include <chrono>

#include "support/qt/QtProbes.h"
#include "design/Components.h"
#include "design/widgets/Buttons.h"
#include "design/widgets/FocusRing.h"
#include "design/widgets/Glyphs.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Select.h"
#include "design/widgets/Surface.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "platform/appearance/fake/FakeAppearance.h"

namespace quendix::design {
namespace {

using test::near;
using test::renderTransparent;
using namespace std::chrono_literals;

QColor tokenColor(Theme::ColorToken t) {
  return toQColor(Theme::color(t, ColorScheme::light));
}

void hover(QWidget& widget) {
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(&widget, &enter);
}

TEST(FontTest, StylesAreSetByPixelSizeAndWeight) {
  struct Case {
    QFont font;
    int pixelSize;
    int weight;
  };
  for (const auto& c : {Case{designFont(Theme::TextStyle::title), 20, 600},
                        Case{designFont(Theme::TextStyle::caption), 12, 400},
                        Case{HUDFont::bodySemibold(), 13, 600}, Case{HUDFont::mini(), 11, 500}}) {
    EXPECT_EQ(c.font.pixelSize(), c.pixelSize);
    EXPECT_EQ(c.font.weight(), c.weight);
    EXPECT_EQ(c.font.family(), "DejaVu Sans");
  }
  EXPECT_DOUBLE_EQ(designFont(Theme::TextStyle::title).letterSpacing(), -0.5);
}

TEST(DSButtonTest, MediumButtonIs36HighWithItsLabel16FromTheEdge) {
  DSButton button("Start recording",
                  {.variant = ButtonVariant::primary, .size = Theme::ControlSize::md}, [] {});
  button.resize(button.sizeHint());
  EXPECT_EQ(button.height(), 36);
  const QImage image = renderTransparent(button);
  const QColor plate = tokenColor(Theme::ColorToken::primary);
  int firstInk = -1;
  for (int x = 0; x < image.width() && firstInk < 0; ++x)
    for (int y = 8; y < 28; ++y)
      if (!near(image.pixelColor(x, y), plate, 40) && image.pixelColor(x, y).alpha() == 255) {
        firstInk = x;
        break;
      }
  EXPECT_GE(firstInk, 16);
  EXPECT_LE(firstInk, 19);

  DSButton* square = DSButton::iconButton(HUDIcon::close, "Dismiss", ButtonVariant::ghost,
                                          Theme::ControlSize::md, [] {});
  EXPECT_EQ(square->sizeHint(), QSize(36, 36));
  EXPECT_EQ(square->toolTip(), "Dismiss");
  delete square;
}

TEST(DSButtonTest, GhostIsClearAtRestAndAccentOnHover) {
  QWidget window;
  window.resize(200, 80);
  DSButton button(
      "Cancel", {.variant = ButtonVariant::ghost, .size = Theme::ControlSize::sm}, [] {}, &window);
  button.setGeometry(10, 10, 120, 32);
  button.setReduceMotion(true);
  window.show();
  EXPECT_EQ(renderTransparent(button).pixelColor(4, 16).alpha(), 0);
  hover(button);
  ASSERT_TRUE(button.isHovered());
  EXPECT_TRUE(
      near(renderTransparent(button).pixelColor(4, 16), tokenColor(Theme::ColorToken::accent)));
  button.setEnabled(false);
  EXPECT_EQ(renderTransparent(button).pixelColor(4, 16).alpha(), 0) << "no hover while disabled";
}

TEST(DSButtonTest, HoverEasesOutOverAShortTimeUnlessReduceMotion) {
  QWidget window;
  DSButton button(
      "Cancel", {.variant = ButtonVariant::primary, .size = Theme::ControlSize::sm}, [] {},
      &window);
  button.setGeometry(10, 10, 120, 32);
  window.show();
  hover(button);
  const QVariantAnimation* transition = button.backgroundTransition();
  ASSERT_NE(transition, nullptr);
  EXPECT_EQ(transition->duration(), 150);
  EXPECT_EQ(transition->endValue().value<QColor>(), tokenColor(Theme::ColorToken::primaryHover));
  EXPECT_EQ(transition->startValue().value<QColor>(), tokenColor(Theme::ColorToken::primary));

  button.setReduceMotion(true);
  EXPECT_EQ(button.backgroundTransition(), nullptr);
  EXPECT_EQ(button.shownBackground(), tokenColor(Theme::ColorToken::primaryHover));
}

TEST(DSButtonTest, LoadingButtonIgnoresClicksAtFullOpacity) {
  QWidget window;
  window.resize(200, 80);
  int runs = 0;
  DSButton button(
      "Save", {.variant = ButtonVariant::primary, .size = Theme::ControlSize::md}, [&] { ++runs; },
      &window);
  button.setGeometry(10, 10, 120, 36);
  window.show();
  button.setLoading(true);
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(60, 18));
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(button.isEnabled());
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&button);
  ASSERT_NE(spoken, nullptr);
  EXPECT_EQ(spoken->text(QAccessible::Value), "Loading");
  EXPECT_EQ(spoken->text(QAccessible::Name), "Save");
  EXPECT_TRUE(
      near(renderTransparent(button).pixelColor(4, 18), tokenColor(Theme::ColorToken::primary)));
  button.setLoading(false);
  EXPECT_EQ(spoken->text(QAccessible::Value), "");
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(60, 18));
  EXPECT_EQ(runs, 1);
}

TEST(FocusRingTest, PaintsOnlyTheBandOutsideAndLetsClicksThrough) {
  QWidget window;
  window.resize(200, 100);
  window.setAutoFillBackground(true);
  QPalette white;
  white.setColor(QPalette::Window, Qt::white);
  window.setPalette(white);
  int runs = 0;
  DSButton button(
      "Go", {.variant = ButtonVariant::primary, .size = Theme::ControlSize::md}, [&] { ++runs; },
      &window);
  button.setGeometry(50, 30, 100, 36);
  window.show();
  button.setForceFocusRing(true);

  const QImage image = renderTransparent(window);
  const int midY = 30 + 18;
  for (int x : {48, 49})
    EXPECT_FALSE(near(image.pixelColor(x, midY), Qt::white)) << "band at " << x;
  EXPECT_TRUE(near(image.pixelColor(47, midY), Qt::white)) << "nothing beyond the band";
  EXPECT_TRUE(near(image.pixelColor(46, midY), Qt::white));
  EXPECT_TRUE(near(image.pixelColor(54, midY), tokenColor(Theme::ColorToken::primary)))
      << "nothing over the control";

  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(51, midY));
  EXPECT_EQ(runs, 1);
}

TEST(FocusRingTest, FollowsKeyboardFocus) {
  QWidget window;
  window.resize(200, 100);
  DSButton button(
      "Go", {.variant = ButtonVariant::primary, .size = Theme::ControlSize::md}, [] {}, &window);
  button.setGeometry(50, 30, 100, 36);
  window.show();
  QApplication::setActiveWindow(&window);
  std::vector<FocusRing*> rings;
  for (QObject* child : window.children())
    if (auto* ring = dynamic_cast<FocusRing*>(child)) rings.push_back(ring);
  ASSERT_EQ(rings.size(), 1u);
  button.clearFocus();
  EXPECT_FALSE(rings[0]->ringVisible());
  button.setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(rings[0]->ringVisible());
  EXPECT_EQ(rings[0]->geometry(), QRect(48, 28, 104, 40));
  button.clearFocus();
  EXPECT_FALSE(rings[0]->ringVisible());
}

TEST(HUDSurfaceTest, CutsContentAtTheRoundedCorner) {
  HUDSurface surface(12);
  surface.resize(100, 80);
  QWidget content(&surface);
  content.setAutoFillBackground(true);
  QPalette red;
  red.setColor(QPalette::Window, Qt::red);
  content.setPalette(red);
  content.setGeometry(0, 0, 100, 80);
  surface.show();
  const QImage image = renderTransparent(surface);
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(image.pixelColor(99, 79).alpha(), 0);
  EXPECT_TRUE(near(image.pixelColor(50, 40), Qt::red));

  HUDSurface plain(12);
  plain.resize(100, 80);
  plain.setPalette(HUDPalette::dark());
  const QImage drawn = renderTransparent(plain);
  EXPECT_EQ(drawn.pixelColor(1, 1).alpha(), 0);
  EXPECT_TRUE(near(drawn.pixelColor(50, 40), toQColor(HUDPalette::dark().panel)));
}

TEST(HUDSurfaceTest, FollowsContrastWhileOpen) {
  MainLoop loop;
  auto appearance = std::make_shared<FakeAppearanceSource>();
  auto options = std::make_shared<FakeDisplayOptions>();
  appearance->setColorScheme(ColorScheme::dark);
  options->setIncreaseContrast(true);
  HUDContrast contrast(options);
  HUDTheme theme(appearance, contrast);
  HUDSurface surface(12);
  surface.resize(100, 80);
  surface.follow(theme);
  surface.show();
  EXPECT_TRUE(near(renderTransparent(surface).pixelColor(50, 40), QColor(0xF4, 0xF4, 0xF5)));
  EXPECT_EQ(surface.palette().color(QPalette::WindowText), QColor(0x18, 0x18, 0x1B));
  EXPECT_EQ(colorSchemeOf(&surface), ColorScheme::light) << "shown light on a dark desktop";
  options->setIncreaseContrast(false);
  loop.runPending();
  EXPECT_EQ(colorSchemeOf(&surface), ColorScheme::dark);
  EXPECT_TRUE(
      near(renderTransparent(surface).pixelColor(50, 40), toQColor(HUDPalette::dark().panel)));
}

TEST(HUDGlyphTest, OnlyChevronsMirrorRightToLeft) {
  auto draw = [](HUDIcon icon, Qt::LayoutDirection direction) {
    HUDGlyph glyph(icon, 24, 2);
    glyph.setColor(Qt::black);
    glyph.resize(24, 24);
    glyph.setLayoutDirection(direction);
    return renderTransparent(glyph);
  };
  // Where the ink sits across the frame: its mean x.
  auto inkCentre = [](const QImage& image) {
    double sum = 0, weight = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const double a = image.pixelColor(x, y).alphaF();
        sum += a * (x + 0.5);
        weight += a;
      }
    return sum / weight;
  };
  const double chevronLtr = inkCentre(draw(HUDIcon::chevronRight, Qt::LeftToRight));
  const double chevronRtl = inkCentre(draw(HUDIcon::chevronRight, Qt::RightToLeft));
  // Right to left, the right chevron is drawn as the left one.
  EXPECT_NEAR(chevronRtl, inkCentre(draw(HUDIcon::chevronLeft, Qt::LeftToRight)), 0.05);
  EXPECT_GT(std::abs(chevronRtl - chevronLtr), 0.4);
  for (HUDIcon icon : {HUDIcon::external, HUDIcon::restart, HUDIcon::refresh})
    EXPECT_EQ(draw(icon, Qt::RightToLeft), draw(icon, Qt::LeftToRight)) << rawValue(icon);
}

TEST(HUDSelectTest, MenuOpensBelowAtLeastAsWideAndEscapeChangesNothing) {
  QWidget window;
  window.resize(400, 300);
  std::vector<int> picks;
  HUDSelect select(
      "Countdown", [&](int i) { picks.push_back(i); }, &window);
  select.setGeometry(20, 20, 220, 30);
  select.setOptions({"Off", "3 seconds", "5 seconds"});
  select.setCurrent("3 seconds", 1);
  window.show();

  QRect menuGeometry;
  bool ticked = false;
  select.setMenuObserver([&](QMenu& menu) {
    QTimer::singleShot(0, &menu, [&] {
      menuGeometry = menu.geometry();
      ticked = menu.actions()[1]->isChecked() && !menu.actions()[0]->isChecked();
      QTest::keyClick(&menu, Qt::Key_Escape);
    });
  });
  select.click();
  const QPoint bottomLeft = select.mapToGlobal(QPoint(0, select.height()));
  EXPECT_EQ(menuGeometry.top(), bottomLeft.y() + 6);
  EXPECT_EQ(menuGeometry.left(), bottomLeft.x());
  EXPECT_GE(menuGeometry.width(), select.width());
  EXPECT_TRUE(ticked);
  EXPECT_TRUE(picks.empty());
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&select);
  ASSERT_NE(spoken, nullptr);
  EXPECT_EQ(spoken->text(QAccessible::Name), "Countdown");
  EXPECT_EQ(spoken->text(QAccessible::Value), "3 seconds");
  EXPECT_EQ(spoken->text(QAccessible::Help), "Opens a menu");
  EXPECT_EQ(spoken->role(), QAccessible::Button);
}

TEST(HUDSelectTest, RightToLeftMenuStartsAtTheControlsRightEdge) {
  QWidget window;
  window.resize(400, 300);
  window.setLayoutDirection(Qt::RightToLeft);
  HUDSelect select(
      "Countdown", [](int) {}, &window);
  select.setGeometry(120, 20, 220, 30);
  select.setOptions({"Off", "3 seconds"});
  select.setCurrent("Off", 0);
  window.show();
  QRect menuGeometry;
  select.setMenuObserver([&](QMenu& menu) {
    QTimer::singleShot(0, &menu, [&] {
      menuGeometry = menu.geometry();
      menu.close();
    });
  });
  select.click();
  const QPoint bottomRight = select.mapToGlobal(QPoint(select.width(), select.height()));
  EXPECT_EQ(menuGeometry.right() + 1, bottomRight.x());
  EXPECT_EQ(menuGeometry.top(), bottomRight.y() + 6);
}

TEST(HUDSelectTest, PickIndexesTheOptionsAsTheyWereWhenTheMenuOpened) {
  QWidget window;
  window.resize(400, 300);
  std::vector<int> picks;
  HUDSelect select(
      "Workspace", [&](int i) { picks.push_back(i); }, &window);
  select.setGeometry(20, 20, 150, 30);
  select.setOptions({"A", "B"});
  select.setCurrent("Elsewhere", std::nullopt);
  window.show();
  select.setMenuObserver([&](QMenu& menu) {
    QTimer::singleShot(0, &menu, [&] {
      select.setOptions({"Z"});
      menu.actions()[1]->trigger();
      menu.close();
    });
  });
  select.click();
  EXPECT_EQ(picks, std::vector<int>{1});
}

TEST(LoadingTest, SpinnersShareTheWallClockAngle) {
  VirtualClock clock(VirtualClock::TimePoint{} + 1h, Clock::WallTime{} + 978307200s + 10s + 250ms);
  ScopedClock scoped(clock);
  DSSpinner a(16, 2), b(24, 3);
  EXPECT_DOUBLE_EQ(a.angle(), 90);
  EXPECT_DOUBLE_EQ(b.angle(), a.angle());
  clock.advance(500ms);
  EXPECT_DOUBLE_EQ(a.angle(), 270);
  EXPECT_DOUBLE_EQ(b.angle(), a.angle());
}

TEST(LoadingTest, SkeletonStaysStillUnderReduceMotion) {
  VirtualClock clock(VirtualClock::TimePoint{} + 1h, Clock::WallTime{} + 978307200s + 5s);
  ScopedClock scoped(clock);
  QWidget window;
  window.resize(200, 50);
  DSSkeleton skeleton(std::nullopt, 12, 4, std::nullopt, &window);
  skeleton.setGeometry(0, 0, 200, 12);
  window.show();
  EXPECT_TRUE(FrameTicker::isTicking(&skeleton));
  EXPECT_NEAR(renderTransparent(skeleton).pixelColor(100, 6).alphaF(), 0.5, 0.01);

  skeleton.setReduceMotion(true);
  EXPECT_FALSE(FrameTicker::isTicking(&skeleton));
  for (auto step : {0ms, 500ms, 700ms}) {
    clock.advance(step);
    EXPECT_TRUE(
        near(renderTransparent(skeleton).pixelColor(100, 6), tokenColor(Theme::ColorToken::muted)));
  }
}

}  // namespace
}  // namespace quendix::design
