#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>
#include <string>
#include <vector>

#include "design/HUDContrast.h"
#include "design/Wells.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/Painting.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "recording_hud/widgets/AreaToolbarView.h"
#include "support/qt/QtProbes.h"

namespace quendix::hud {
namespace {

using test::near;

struct Toolbar {
  std::shared_ptr<FakeAppearanceSource> appearance = std::make_shared<FakeAppearanceSource>();
  design::HUDContrast contrast{std::make_shared<FakeDisplayOptions>()};
  design::HUDTheme theme{appearance, contrast};
  AreaToolbarModel model;
  AreaToolbarView view{model, theme};
};

// `top` over the opaque `below`.
QColor over(QColor top, QColor below) {
  const double a = top.alphaF();
  const auto mix = [a](int t, int b) { return static_cast<int>(std::lround(t * a + b * (1 - a))); };
  return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()),
                mix(top.blue(), below.blue()));
}

// A press and release of the left button at `at` of `view`, delivered to
// the control there.
void click(QWidget& view, QPoint at) {
  QWidget* target = view.childAt(at);
  if (target == nullptr) target = &view;
  const QPointF local = target->mapFrom(&view, QPointF(at));
  const QPointF global = view.mapToGlobal(QPointF(at));
  for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, local, global, Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
  }
}

// The toolbar on an opaque white backing, as its panel's surface would be.
QImage shown(QWidget& view) {
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  view.render(&image, {}, {}, QWidget::DrawChildren);
  return image;
}

TEST(AreaToolbarViewTest, PresetsFollowTheSelectionAndTheDisplayAndKeysReachTheModel) {
  Toolbar t;
  std::vector<std::string> calls;
  t.model.onPreset = [&](AreaPreset p) { calls.push_back("preset " + std::to_string(int(p))); };
  t.model.onCancel = [&] { calls.push_back("cancel"); };
  t.model.onStart = [&] { calls.push_back("start"); };
  AreaToolbarView& view = t.view;
  EXPECT_EQ(view.sizeHint().height(), 44);

  t.model.size.set({1440.7, 900.2});
  t.model.screenSize.set({1440, 900});
  std::vector<bool> enabled;
  std::vector<bool> selected;
  for (const auto& item : view.items()) {
    enabled.push_back(item.enabled);
    selected.push_back(item.selected);
  }
  EXPECT_EQ(enabled, (std::vector<bool>{true, false, false, true, true, true}));
  EXPECT_EQ(selected, (std::vector<bool>{false, false, false, true, false, false}));

  view.resize(view.sizeHint());
  view.show();
  for (const auto& item : view.items()) {
    click(view, item.rect.center().toPoint());
  }
  for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"preset 0", "preset 3", "cancel", "start", "cancel",
                                             "start"}))
      << "disabled presets take no click";
}

TEST(AreaToolbarViewTest, KeysShowOnCapsEachControlHasItsRingAndTheGroupsAreNamed) {
  Toolbar t;
  t.model.size.set({1920.6, 1080.2});
  AreaToolbarView& view = t.view;
  view.resize(view.sizeHint());
  view.show();
  QApplication::setActiveWindow(&view);
  // As in its panel: the toolbar itself holds the focus until Tab.
  view.setFocus(Qt::ActiveWindowFocusReason);
  QCoreApplication::processEvents();
  const auto items = view.items();
  ASSERT_EQ(items.size(), 6u);
  const design::HUDPalette& hud = t.theme.palette();

  // Spoken: the toolbar by the selection's size, the presets' group, the
  // matching preset as selected, the buttons by their titles alone.
  QAccessibleInterface* toolbar = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->text(QAccessible::Name), "Selected area 1920 by 1080");
  QAccessibleInterface* group = QAccessible::queryAccessibleInterface(view.presetGroup());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->text(QAccessible::Name), "Size presets");
  int buttons = 0;
  for (int i = 0; i < group->childCount(); ++i)
    if (group->child(i)->role() == QAccessible::Button) ++buttons;
  EXPECT_EQ(buttons, 4);
  std::vector<bool> spokenSelected;
  for (std::size_t i = 0; i < 4; ++i) {
    spokenSelected.push_back(
        QAccessible::queryAccessibleInterface(items[i].button)->state().selected);
  }
  EXPECT_EQ(spokenSelected, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(items[4].button)->text(QAccessible::Name),
            "Cancel");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(items[5].button)->text(QAccessible::Name),
            "Start recording");

  // The keys sit on caps at the buttons' ends: the cap's plate, then its
  // text, not a glyph drawn in the label's colour.
  const QImage idle = shown(view);
  for (const std::size_t i : {std::size_t{4}, std::size_t{5}}) {
    auto* button = dynamic_cast<design::HUDButton*>(items[i].button);
    ASSERT_NE(button, nullptr);
    const bool onPrimary = i == 5;
    const QRectF cap = button->keyCapRect().translated(items[i].rect.topLeft());
    ASSERT_FALSE(cap.isEmpty());
    EXPECT_NEAR(cap.right(), items[i].rect.right() - 12, 1) << "at the trailing inset";
    EXPECT_GE(cap.height(), design::kKeyCapMinimumSide - 0.5);
    const QColor behind =
        onPrimary ? design::toQColor(hud.primary) : QColor(Qt::white);  // a ghost plate is clear
    const QColor plate = over(design::toQColor(design::keyCapLook(hud, onPrimary).plate), behind);
    const QPoint plateAt(static_cast<int>(cap.left()) + 2, static_cast<int>(cap.center().y()));
    EXPECT_TRUE(near(idle.pixelColor(plateAt), plate, 3))
        << i << ": " << idle.pixelColor(plateAt).name().toStdString() << " vs "
        << plate.name().toStdString();
    const QPoint gap(static_cast<int>(cap.left()) - 3, static_cast<int>(cap.center().y()));
    EXPECT_TRUE(near(idle.pixelColor(gap), behind, 3)) << i << ": the label's own plate before";
    int inked = 0;
    for (int x = static_cast<int>(cap.left()) + 3; x < cap.right() - 3; ++x)
      for (int y = static_cast<int>(cap.top()) + 3; y < cap.bottom() - 3; ++y)
        if (!near(idle.pixelColor(x, y), plate, 24)) ++inked;
    EXPECT_GT(inked, 6) << i << ": the key's name on its cap";
  }

  // A focused preset and a focused button each show the ring 1 px outside
  // their own edge; the others show none.
  const QColor ring = over(design::toQColor(hud.focusRing), Qt::white);
  const auto ringAt = [&](const QImage& image, const QRectF& r) {
    return near(image.pixelColor(static_cast<int>(r.left()) - 1, static_cast<int>(r.center().y())),
                ring, 40);
  };
  EXPECT_FALSE(ringAt(idle, items[0].rect));
  items[0].button->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  const QImage presetFocused = shown(view);
  EXPECT_TRUE(ringAt(presetFocused, items[0].rect))
      << presetFocused
             .pixelColor(static_cast<int>(items[0].rect.left()) - 1,
                         static_cast<int>(items[0].rect.center().y()))
             .name()
             .toStdString();
  EXPECT_FALSE(ringAt(presetFocused, items[4].rect));
  items[4].button->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  const QImage cancelFocused = shown(view);
  EXPECT_TRUE(ringAt(cancelFocused, items[4].rect));
  EXPECT_FALSE(ringAt(cancelFocused, items[0].rect));
}

}  // namespace
}  // namespace quendix::hud
