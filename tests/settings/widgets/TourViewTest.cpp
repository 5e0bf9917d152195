#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include "design/widgets/HUDButton.h"
#include "design/widgets/Switch.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "settings/TourCaptions.h"
#include "settings/TourModel.h"
#include "settings/fake/FakeMediaPlayer.h"
#include "settings/widgets/TourPlayerView.h"
#include "settings/widgets/TourView.h"

namespace quendix::settings {
namespace {

class TourViewTest : public ::testing::Test {
 protected:
  TourViewTest() {
    defaults->set(TourModel::kShowsSubtitlesKey, true);
    model = std::make_shared<TourModel>(player, *defaults, "en");
    view = std::make_unique<TourView>(model, [this] { ++closes; });
    view->resize(1120, 742);
    view->show();
    QCoreApplication::processEvents();
  }
  void key(int k) {
    QTest::keyClick(view->videoArea(), static_cast<Qt::Key>(k));
    QCoreApplication::processEvents();
  }

  MainLoop loop;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::shared_ptr<FakeMediaPlayer> player = std::make_shared<FakeMediaPlayer>();
  std::shared_ptr<TourModel> model;
  std::unique_ptr<TourView> view;
  int closes = 0;
};

TEST_F(TourViewTest, VideoKeepsSixteenByNineWithThePlayButtonOnItUntilReturnStartsIt) {
  EXPECT_EQ(view->titleBand()->height(), 52);
  QAccessibleInterface* title = QAccessible::queryAccessibleInterface(view->titleBand());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->role(), QAccessible::Heading);
  EXPECT_EQ(title->text(QAccessible::Name), "Quendix tour");
  EXPECT_EQ(view->videoArea()->size(), QSize(1120, 630));
  EXPECT_EQ(view->playerView()->geometry(), QRect(0, 0, 1120, 630));
  ASSERT_TRUE(view->playButton()->isVisible());
  EXPECT_EQ(view->playButton()->geometry().center(), QPoint(560, 504));
  EXPECT_EQ(view->playButton()->accessibleName(), "Play the tour");
  // Only the circle takes clicks, not the shadow's corners.
  const QPoint corner = view->playButton()->geometry().topLeft() + QPoint(4, 4);
  QTest::mouseClick(view->videoArea(), Qt::LeftButton, {}, corner);
  EXPECT_FALSE(model->hasStarted.value());
  EXPECT_FALSE(view->playerView()->showsControls());

  key(Qt::Key_Return);
  EXPECT_TRUE(model->hasStarted.value());
  EXPECT_FALSE(view->playButton()->isVisible());
  EXPECT_TRUE(view->playerView()->showsControls());
  EXPECT_EQ(player->calls, (std::vector<std::string>{"seek 0", "play"}));
  key(Qt::Key_Return);  // the button is gone: nothing more
  EXPECT_EQ(player->calls.size(), 2u);

  // Wider than 16:9: black bars at the sides, the box follows.
  view->resize(1600, 742);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->playerView()->geometry(), QRect(240, 0, 1120, 630));

  key(Qt::Key_Escape);
  EXPECT_EQ(closes, 1);
}

TEST_F(TourViewTest, SubtitleLineFollowsTheSwitchAndScalesWithTheVideo) {
  auto* overlay = view->playerView()->captionOverlay();
  player->tick(1.6);  // before playback: no line
  EXPECT_EQ(overlay->text(), std::nullopt);
  model->playFromStart();
  player->tick(1.6);
  const QString line = QString::fromStdString(TourCaptions::cues()[0].text);
  EXPECT_EQ(overlay->text(), line);
  EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));

  struct Case {
    int windowWidth;
    double scale;
  };
  for (const Case c : {Case{1120, 1120.0 / 960}, Case{720, 0.75}}) {
    view->resize(c.windowWidth, 52 + int(c.windowWidth * 9 / 16) + 60);
    QCoreApplication::processEvents();
    ASSERT_EQ(overlay->width(), c.windowWidth);
    const QRectF plate = overlay->plateRect();
    EXPECT_NEAR(plate.bottom(), overlay->height() - 24 * c.scale, 0.01) << c.windowWidth;
    EXPECT_NEAR(plate.center().x(), c.windowWidth / 2.0, 0.01) << c.windowWidth;
    EXPECT_LE(plate.width(), 0.8 * c.windowWidth) << c.windowWidth;
    EXPECT_NEAR(overlay->lineFont().pixelSize(), 19 * c.scale, 0.5) << c.windowWidth;
  }

  // A long line wraps inside 0.8 of the width and grows upwards.
  const QRectF oneLine = overlay->plateRect();
  player->tick(150.0);
  const QRectF wrapped = overlay->plateRect();
  EXPECT_GT(wrapped.height(), oneLine.height() * 1.5);
  EXPECT_NEAR(wrapped.bottom(), oneLine.bottom(), 0.01);
  EXPECT_LE(wrapped.width(), 0.8 * overlay->width() + 0.01);

  view->subtitlesSwitch()->click();
  EXPECT_FALSE(model->showsSubtitles.value());
  EXPECT_EQ(defaults->object(TourModel::kShowsSubtitlesKey), DefaultsValue(false));
  EXPECT_EQ(overlay->text(), std::nullopt);
  view->subtitlesSwitch()->click();
  EXPECT_EQ(overlay->text(), QString::fromStdString(*TourCaptions::line(150.0)));
}

}  // namespace
}  // namespace quendix::settings
