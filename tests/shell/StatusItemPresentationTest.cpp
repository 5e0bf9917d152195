#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/PercentText.h"
#include "shell/MenuBarFormatting.h"
#include "shell/StatusItemPresentation.h"

namespace quendix {
namespace {

using Activity = AppStateModel::Activity;
using Kind = Activity::Kind;
using P = StatusItemPresentation;

const StatusItemLocales kEnglish{"en_GB", "en_GB"};

struct Case {
  const char* name;
  Activity activity;
  std::int64_t elapsed;
  bool needsAttention;
  P::Image image;
  std::string title;
  P::TitleColor color;
  P::Dot dot;
  std::string spoken;
};

TEST(StatusItemPresentationTest, ShowsEachActivity) {
  const std::vector<Case> cases = {
      {"rest, needs attention", Activity::of(Kind::idle), 0, true, P::Image::statusIcon, "",
       P::TitleColor::standard, P::Dot::attention, "Quendix, needs attention"},
      {"rest", Activity::of(Kind::idle), 0, false, P::Image::statusIcon, "",
       P::TitleColor::standard, P::Dot::none, "Quendix"},
      // The attention flag matters only at rest.
      {"countdown preparing", Activity::countdown(std::nullopt), 0, true, P::Image::statusIcon,
       "", P::TitleColor::standard, P::Dot::none, "Starting recording"},
      {"countdown 3", Activity::countdown(3), 0, false, P::Image::statusIcon, "3",
       P::TitleColor::standard, P::Dot::none, "Recording starts in 3"},
      {"recording 65 s", Activity::of(Kind::recording), 65, true, P::Image::spacer, "1:05",
       P::TitleColor::standard, P::Dot::live, "Recording, 1 minute, 5 seconds"},
      {"recording 3,299 s", Activity::of(Kind::recording), 3299, false, P::Image::spacer,
       "54:59", P::TitleColor::standard, P::Dot::live, "Recording, 54 minutes, 59 seconds"},
      {"recording 3,300 s", Activity::of(Kind::recording), 3300, false, P::Image::spacer,
       "5:00 left", P::TitleColor::warning, P::Dot::live, "5 minutes, 0 seconds left"},
      {"recording 3,599 s", Activity::of(Kind::recording), 3599, false, P::Image::spacer,
       "0:01 left", P::TitleColor::warning, P::Dot::live, "1 second left"},
      {"paused", Activity::of(Kind::paused), 42, false, P::Image::pauseGlyph, "0:42",
       P::TitleColor::warning, P::Dot::none, "Paused at 42 seconds"},
      {"paused past the hour", Activity::of(Kind::paused), 3725, false, P::Image::pauseGlyph,
       "1:02:05", P::TitleColor::warning, P::Dot::none,
       "Paused at 1 hour, 2 minutes, 5 seconds"},
      {"saving", Activity::of(Kind::saving), 80, false, P::Image::saving, "",
       P::TitleColor::standard, P::Dot::none, "Saving recording"},
      {"uploading, no progress", Activity::uploading(std::nullopt), 0, false,
       P::Image::uploadRing, "", P::TitleColor::standard, P::Dot::none, "Uploading"},
      {"uploading 42%", Activity::uploading(0.42), 0, false, P::Image::uploadRing, "42%",
       P::TitleColor::standard, P::Dot::none, "Uploading, 42 percent"},
      // The spoken percentage rounds half away from zero.
      {"uploading 12.5%", Activity::uploading(0.125), 0, false, P::Image::uploadRing, "12%",
       P::TitleColor::standard, P::Dot::none, "Uploading, 13 percent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const P p = statusItemPresentation(c.activity, c.elapsed, c.needsAttention, kEnglish);
    EXPECT_EQ(p.image, c.image);
    EXPECT_EQ(p.title, c.title);
    if (!c.title.empty()) {
      EXPECT_EQ(p.titleColor, c.color);
    }
    EXPECT_EQ(p.dot, c.dot);
    EXPECT_EQ(p.spokenValue, c.spoken);
  }
  EXPECT_EQ(statusItemPresentation(Activity::uploading(0.42), 0, false, kEnglish).ringProgress,
            0.42);
}

TEST(StatusItemPresentationTest, PercentagesFollowTheUsersLocaleAndTimesTheAppLocale) {
  const P upload = statusItemPresentation(Activity::uploading(0.42), 0, false, {"en_GB", "de_DE"});
  EXPECT_EQ(upload.title, "42\u00a0%");
  const P paused =
      statusItemPresentation(Activity::of(Kind::paused), 65, false, {"de_DE.UTF-8", "en_GB"});
  EXPECT_EQ(paused.spokenValue, "Paused at 1 Minute, 5 Sekunden");
  // An empty locale is the user's own.
  EXPECT_EQ(design::percentText(0.42, ""), design::percentText(0.42, userLocale()));
  EXPECT_FALSE(userLocale().empty());
}

TEST(StatusItemPresentationTest, SpokenValueChangesOncePerThirtySecondsOfRecording) {
  StatusItemSpokenThrottle throttle;
  std::vector<std::int64_t> changedAt;
  std::string current;
  for (std::int64_t t = 0; t <= 95; ++t) {
    const auto value = statusItemPresentation(Activity::of(Kind::recording), t, false, kEnglish);
    if (auto set = throttle.update(Kind::recording, t, value.spokenValue)) {
      changedAt.push_back(t);
      current = *set;
    }
    if (t == 65) {
      EXPECT_EQ(current, "Recording, 1 minute, 0 seconds");
    }
  }
  EXPECT_EQ(changedAt, (std::vector<std::int64_t>{0, 30, 60, 90}));

  // A pause within the same bucket keeps the value set last.
  EXPECT_EQ(throttle.update(Kind::paused, 95, "Paused at 1 minute, 35 seconds"), std::nullopt);
  // Outside a recording every value goes through, even in the same bucket.
  EXPECT_EQ(throttle.update(Kind::saving, 95, "Saving recording"), "Saving recording");
  EXPECT_EQ(throttle.update(Kind::uploading, 95, "Uploading"), "Uploading");
  // An item made again gets a value at once.
  throttle.reset();
  EXPECT_EQ(throttle.update(Kind::recording, 95, "Recording, x"), "Recording, x");
}

TEST(StatusItemPresentationTest, DotSitsAtTheCornerForAttentionElseCentred) {
  const Rect image{2, 3, 23, 15};
  EXPECT_EQ(statusDotFrame(P::Dot::attention, image), (Rect{20, 12, 6, 6}));
  EXPECT_EQ(statusDotFrame(P::Dot::live, image), (Rect{9.5, 6.5, 8, 8}));
}

TEST(StatusItemPresentationTest, ClicksOpenTheMenuExceptALeftClickAtRest) {
  using R = StatusItemClickResult;
  EXPECT_EQ(statusItemClick(false, Kind::idle, false), R::showLauncher);
  EXPECT_EQ(statusItemClick(false, Kind::idle, true), R::hideLauncher);
  EXPECT_EQ(statusItemClick(true, Kind::idle, false), R::showMenu);
  EXPECT_EQ(statusItemClick(true, Kind::idle, true), R::showMenu);
  for (Kind kind : {Kind::countdown, Kind::recording, Kind::paused, Kind::saving, Kind::uploading})
    EXPECT_EQ(statusItemClick(false, kind, false), R::showMenu);
}

}  // namespace
}  // namespace quendix
