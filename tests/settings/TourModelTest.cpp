#include <gtest/gtest.h>

#include "foundation/UserDefaults.h"
#include "settings/TourCaptions.h"
#include "settings/TourModel.h"
#include "settings/fake/FakeMediaPlayer.h"

namespace quendix::settings {
namespace {

TEST(TourModelTest, SubtitlesDefaultByLocalizationUntilTheUserChooses) {
  struct Case {
    std::optional<DefaultsValue> stored;
    std::string localization;
    bool shows;
  };
  const Case cases[] = {
      {std::nullopt, "en", false},
      {std::nullopt, "en-GB", false},
      {std::nullopt, "", false},  // no localization counts as English
      {std::nullopt, "de", true},
      {std::nullopt, "pt-BR", true},
      {DefaultsValue(true), "en", true},
      {DefaultsValue(false), "de", false},
      {DefaultsValue(1), "en", false},  // not a Bool: absent
      {DefaultsValue("yes"), "de", true},
  };
  for (const auto& c : cases) {
    auto defaults = UserDefaults::inMemory();
    if (c.stored) defaults->set(TourModel::kShowsSubtitlesKey, *c.stored);
    TourModel model(std::make_shared<FakeMediaPlayer>(), *defaults, c.localization);
    EXPECT_EQ(model.showsSubtitles.value(), c.shows) << c.localization;
    // The default is not written back.
    EXPECT_EQ(defaults->object(TourModel::kShowsSubtitlesKey), c.stored) << c.localization;
  }

  auto defaults = UserDefaults::inMemory();
  TourModel model(std::make_shared<FakeMediaPlayer>(), *defaults, "en");
  model.setShowsSubtitles(true);
  EXPECT_TRUE(model.showsSubtitles.value());
  EXPECT_EQ(defaults->object(TourModel::kShowsSubtitlesKey), DefaultsValue(true));
  TourModel later(std::make_shared<FakeMediaPlayer>(), *defaults, "en");
  EXPECT_TRUE(later.showsSubtitles.value());
}

TEST(TourModelTest, CaptionFollowsPlaybackOnlyOnceStartedAndPublishesChangesOnly) {
  auto defaults = UserDefaults::inMemory();
  auto player = std::make_shared<FakeMediaPlayer>();
  TourModel model(player, *defaults, "en");
  EXPECT_TRUE(player->preventsDisplaySleep);
  EXPECT_DOUBLE_EQ(player->lastInterval, 0.1);
  int published = 0;
  auto sub = model.caption.subscribeToChanges([&](const auto&) { ++published; });

  player->seek(7.5);
  player->tick(2.0);  // under the poster frame: no line yet
  EXPECT_EQ(model.caption.value(), std::nullopt);
  EXPECT_EQ(published, 0);

  model.playFromStart();
  EXPECT_TRUE(model.hasStarted.value());
  EXPECT_TRUE(player->playing);
  EXPECT_EQ(player->calls, (std::vector<std::string>{"seek 7.5", "seek 0", "play"}));
  for (double t : {1.6, 1.7, 1.8, 4.0}) player->tick(t);
  EXPECT_EQ(model.caption.value(), TourCaptions::cues()[0].text);
  EXPECT_EQ(published, 1);
  player->tick(4.12);
  EXPECT_EQ(model.caption.value(), std::nullopt);
  player->tick(14.34);
  EXPECT_EQ(model.caption.value(), TourCaptions::cues()[3].text);
  EXPECT_EQ(published, 3);

  // Subtitles off: the line still follows the time; only the view hides it.
  model.setShowsSubtitles(false);
  player->tick(1.6);
  EXPECT_EQ(model.caption.value(), TourCaptions::cues()[0].text);

  model.stop();
  EXPECT_FALSE(player->playing);
  EXPECT_EQ(player->observerCount(), 0u);
  player->tick(14.34);
  EXPECT_EQ(model.caption.value(), TourCaptions::cues()[0].text);
}

}  // namespace
}  // namespace quendix::settings
