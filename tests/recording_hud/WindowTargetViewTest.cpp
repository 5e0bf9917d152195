#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "design/HUDContrast.h"
#include "design/widgets/Painting.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "recording_hud/widgets/WindowHighlightView.h"
#include "recording_hud/widgets/WindowTargetLabelView.h"
#include "support/qt/QtProbes.h"

namespace quendix::hud {
namespace {

using test::near;

QColor scrimOverClear(const design::HUDPalette& palette) {
  return design::toQColor(palette.scrim);
}

// A 400 × 300 screen; the window's left edge at x 100, two windows in front
// overlapping each other across that edge (x 80–150, y 140–170 from the top).
class HighlightProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(400, 300);
    view.setContent(palette, BottomLeftOriginRect{100, 100, 200, 100},
                    {{50, 120, 100, 40}, {80, 130, 100, 40}});
    image = test::renderTransparent(view);
  }
  QColor at(int x, int y) const { return image.pixelColor(x, y); }

  const design::HUDPalette& palette = design::HUDPalette::light();
  WindowHighlightView view;
  QImage image;
};

TEST_F(HighlightProbe, OverlappingWindowsInFrontAreDimmedOnceAndNeverOutlined) {
  const QColor veil = at(10, 10);
  EXPECT_TRUE(near(veil, scrimOverClear(palette), 3));
  EXPECT_EQ(at(250, 150).alpha(), 0) << "the window itself stays clear";
  EXPECT_TRUE(near(at(120, 150), veil, 3)) << "inside the hole, the overlap of both";
  EXPECT_TRUE(near(at(170, 135), veil, 3)) << "inside the hole, one window in front";
  EXPECT_TRUE(near(at(98, 155), veil, 3)) << "no outline across the overlap";
  EXPECT_TRUE(near(at(98, 135), veil, 3)) << "no outline across one window in front";
  EXPECT_TRUE(near(at(98, 190), design::toQColor(palette.primary), 3))
      << "the outline resumes below the windows in front";
}

TEST(HighlightView, WithoutATargetTheWholeScreenIsVeiled) {
  WindowHighlightView view;
  view.resize(200, 100);
  view.setContent(design::HUDPalette::dark(), std::nullopt, {});
  const auto image = test::renderTransparent(view);
  const QColor veil = design::toQColor(design::HUDPalette::dark().scrim);
  for (const auto& p : {QPoint(0, 0), QPoint(100, 50), QPoint(199, 99)}) {
    EXPECT_TRUE(near(image.pixelColor(p), veil, 3)) << p.x() << "," << p.y();
  }
}

class LabelProbe : public ::testing::Test {
 protected:
  std::shared_ptr<FakeAppearanceSource> appearance = std::make_shared<FakeAppearanceSource>();
  std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
  design::HUDContrast contrast{options};
  design::HUDTheme theme{appearance, contrast};
  WindowTargetLabelModel model;
};

TEST_F(LabelProbe, SpeaksAppTitleAndSizeAndCutsLongTitlesInTheMiddle) {
  WindowTargetLabelView view(model, theme);
  launcher::OnScreenWindow window;
  window.appName = "Editor";
  window.frame = {0, 0, 1280, 720};
  model.update(window, {});
  EXPECT_EQ(view.height(), 34);
  const int withoutTitle = view.width();
  EXPECT_EQ(view.accessibleName().toStdString(),
            "Window to record: Editor, , " + model.sizeText.value());

  window.title = std::string(400, 'w');
  model.update(window, {});
  EXPECT_GT(view.width(), withoutTitle);
  EXPECT_LE(view.width() - withoutTitle, 260 + 8) << "title and its spacing";
}

TEST_F(LabelProbe, ResizeMenuIsBuiltAtTheClickAndRunsTheChosenEntry) {
  WindowTargetLabelView view(model, theme);
  int built = 0;
  int chosen = 0;
  model.resizeEntries = [&] {
    ++built;
    RUIMenuEntry header;
    header.title = "Resize the window to";
    header.isHeader = true;
    header.isEnabled = false;
    RUIMenuEntry preset;
    preset.title = "1280 × 720";
    preset.detail = "720p";
    preset.isChecked = true;
    preset.action = [&] { ++chosen; };
    return std::vector<RUIMenuEntry>{header, preset};
  };
  std::vector<std::string> texts;
  view.setMenuObserver([&](QMenu& menu) {
    for (auto* action : menu.actions()) texts.push_back(action->text().toStdString());
    QTimer::singleShot(0, &menu, [&menu] {
      const auto actions = menu.actions();
      actions.back()->trigger();
      menu.close();
    });
  });
  EXPECT_EQ(built, 0);
  auto* button = view.findChild<QAbstractButton*>();
  ASSERT_TRUE(button);
  EXPECT_EQ(button->accessibleName().toStdString(), "Resize window");
  EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(button->geometry(), view.resizeButtonRect().toAlignedRect());
  button->click();
  EXPECT_EQ(built, 1);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], "1280 × 720\t720p");
  EXPECT_EQ(chosen, 1);
}

}  // namespace
}  // namespace quendix::hud
