#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMediaPlayer>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

#include "design/HUDContrast.h"
#include "design/widgets/HUDButton.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "settings/TourCaptions.h"
#include "settings/TourWindowController.h"
#include "settings/widgets/QtMediaPlayer.h"
#include "settings/widgets/TourPlayerView.h"
#include "settings/widgets/TourView.h"
#include "settings/widgets/TourWindow.h"
#include "support/qt/QtLoopTest.h"
#include "support/qt/QtProgramEnvironment.h"

// The generated tour video played by Qt Multimedia (the player picks the
// FFmpeg back end) in a real window on the test display.

namespace quendix::settings {
namespace {

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::QtProgramEnvironment(""));

class TourPlaybackIntegrationTest : public test::QtLoopTest {
 protected:
  // Playback starts a decoder: longer than the usual wait.
  static constexpr std::chrono::seconds kPlaybackWait{10};

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the display of the test environment";
  }
  static TourView* openView() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* view = w->findChild<TourView*>(); view && w->isVisible()) return view;
    return nullptr;
  }

  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  design::HUDContrast contrast{std::make_shared<FakeDisplayOptions>()};
};

TEST_F(TourPlaybackIntegrationTest, OpensOnThePosterFrameThenPlaysWithTheCaptionFollowingTheCues) {
  defaults->set(TourModel::kShowsSubtitlesKey, true);
  auto env =
      qtTourEnvironment(nullptr, std::make_shared<FakeAppearanceSource>(), contrast, *defaults);
  env.locateVideo = [] { return std::optional<std::filesystem::path>(QUENDIX_TOUR_VIDEO); };
  TourWindowController controller(env);
  bool closed = false;
  controller.show(false, [&] { closed = true; });

  TourView* view = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (view = openView()) != nullptr; }, kPlaybackWait));
  EXPECT_EQ(view->window()->windowTitle(), "Quendix tour");
  // Kept past the window, which lets its model and player go once closed.
  const auto playerHandle = controller.model()->playerHandle();
  auto* qtPlayer = dynamic_cast<QtMediaPlayer*>(playerHandle.get());
  ASSERT_NE(qtPlayer, nullptr);
  QMediaPlayer* media = qtPlayer->mediaPlayer();

  // The poster: a frame at 7.5 s arrives without playing.
  ASSERT_TRUE(pumpUntil([&] { return view->playerView()->framesReceived() > 0; }, kPlaybackWait))
      << "no frame; media error: " << media->errorString().toStdString();
  EXPECT_NEAR(static_cast<double>(media->position()), 7500.0, 250.0);
  EXPECT_FALSE(qtPlayer->isPlaying());
  EXPECT_FALSE(view->playerView()->currentFrame().isNull());
  EXPECT_TRUE(view->playButton()->isVisible());
  EXPECT_EQ(view->playerView()->captionOverlay()->text(), std::nullopt);

  view->playButton()->click();
  const auto& cues = TourCaptions::cues();
  auto shown = [&] { return view->playerView()->captionOverlay()->text(); };
  ASSERT_TRUE(
      pumpUntil([&] { return shown() == QString::fromStdString(cues[0].text); }, kPlaybackWait))
      << "position " << media->position();
  EXPECT_GE(media->position(), 1500);
  EXPECT_LT(media->position(), 4300);
  EXPECT_TRUE(qtPlayer->isPlaying());
  ASSERT_TRUE(
      pumpUntil([&] { return shown() == QString::fromStdString(cues[1].text); }, kPlaybackWait))
      << "position " << media->position();
  EXPECT_GE(media->position(), 4100);

  view->closeButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return closed; }, kPlaybackWait));
  EXPECT_FALSE(controller.hasWindow());
  EXPECT_FALSE(qtPlayer->isPlaying());
  pumpFor(std::chrono::milliseconds(100));
}

// Where the slider's handle stands, as a fraction of its groove.
double handleFraction(QSlider& slider) {
  QStyleOptionSlider option;
  option.initFrom(&slider);
  option.orientation = slider.orientation();
  option.minimum = slider.minimum();
  option.maximum = slider.maximum();
  option.sliderPosition = slider.sliderPosition();
  option.sliderValue = slider.value();
  option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
  QStyle* style = slider.style();
  const QRect handle =
      style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
  const QRect groove =
      style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, &slider);
  const double travel = groove.width() - handle.width();
  return travel > 0 ? (handle.left() - groove.left()) / travel : -1;
}

double luminance(QColor c) {
  const auto channel = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast of the label against the plate: the plate is the commonest
// colour inside the button's edge, the label the pixel there that differs
// most from it.
double labelContrast(const QImage& button) {
  const QRect inside = button.rect().adjusted(3, 3, -3, -3);
  std::map<QRgb, int> counts;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) ++counts[button.pixel(x, y)];
  QRgb plate = 0;
  int most = 0;
  for (const auto& [rgb, count] : counts)
    if (count > most) std::tie(plate, most) = std::pair{rgb, count};
  const double b = luminance(QColor(plate));
  double best = 1;
  for (const auto& [rgb, count] : counts) {
    const double a = luminance(QColor(rgb));
    best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
  }
  return best;
}

TEST_F(TourPlaybackIntegrationTest, TheHandleFollowsThePositionAndThePauseLabelReadsOnItsButton) {
  auto env =
      qtTourEnvironment(nullptr, std::make_shared<FakeAppearanceSource>(), contrast, *defaults);
  env.locateVideo = [] { return std::optional<std::filesystem::path>(QUENDIX_TOUR_VIDEO); };
  TourWindowController controller(env);
  controller.show(false, [] {});
  TourView* view = nullptr;
  ASSERT_TRUE(pumpUntil([&] { return (view = openView()) != nullptr; }, kPlaybackWait));
  const auto playerHandle = controller.model()->playerHandle();
  auto* qtPlayer = dynamic_cast<QtMediaPlayer*>(playerHandle.get());
  ASSERT_NE(qtPlayer, nullptr);
  QMediaPlayer* media = qtPlayer->mediaPlayer();
  TourPlayerView* player = view->playerView();
  ASSERT_TRUE(pumpUntil([&] { return player->framesReceived() > 0; }, kPlaybackWait));
  ASSERT_GT(media->duration(), 31000);

  player->setShowsControls(true);
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
  QCoreApplication::sendEvent(player, &enter);
  ASSERT_TRUE(player->controls()->isVisible());
  QSlider& slider = *player->positionSlider();
  for (const double seconds : {7.5, 13.0, 30.0}) {
    if (seconds != 7.5) qtPlayer->seek(seconds);
    ASSERT_TRUE(pumpUntil([&] { return std::abs(media->position() - seconds * 1000) < 300; },
                          kPlaybackWait));
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_NEAR(handleFraction(slider), seconds * 1000 / media->duration(), 0.03)
        << "at " << seconds << " s of " << media->duration() << " ms";
  }

  for (const bool playing : {true, false}) {
    if (playing) view->playButton()->click();
    if (!playing) player->playPauseButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return qtPlayer->isPlaying() == playing; }, kPlaybackWait));
    QToolButton& button = *player->playPauseButton();
    EXPECT_EQ(button.text(), playing ? "Pause" : "Play");
    const QImage shown =
        player->grab(QRect(button.mapTo(player, QPoint(0, 0)), button.size())).toImage();
    EXPECT_GE(labelContrast(shown), 4.5) << button.text().toStdString();
  }
  controller.closeWindow();
  pumpFor(std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace quendix::settings
