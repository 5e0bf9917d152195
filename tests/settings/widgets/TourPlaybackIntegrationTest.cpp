#include <gtest/gtest.h>

#include <QApplication>
#include <QMediaPlayer>
#include <QTest>
#include <chrono>
#include <cstdlib>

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
};

TEST_F(TourPlaybackIntegrationTest, OpensOnThePosterFrameThenPlaysWithTheCaptionFollowingTheCues) {
  defaults->set(TourModel::kShowsSubtitlesKey, true);
  auto env = qtTourEnvironment(nullptr, std::make_shared<FakeAppearanceSource>(), *defaults);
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

}  // namespace
}  // namespace quendix::settings
