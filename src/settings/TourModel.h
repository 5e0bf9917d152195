#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Published.h"
#include "foundation/Subscription.h"
#include "settings/MediaPlayer.h"

namespace quendix {
class UserDefaults;
}

namespace quendix::settings {

// The state of one tour window: its player, whether playback has started,
// the subtitle line for the playback time and whether subtitles show.
//
//   TourModel model(player, defaults, "en");
//   model.playFromStart();        // hasStarted, from zero, playing
//   // ten times a second the player reports the time; caption follows
//
// Main thread only; fields notify after they change.
class TourModel {
 public:
  static constexpr const char* kShowsSubtitlesKey = "tour.showsSubtitles";
  // How often the subtitle line is worked out again during playback.
  static constexpr double kCaptionInterval = 0.1;

  // `localization` is the first of the program's preferred localizations;
  // it chooses the subtitles' default while the user has not chosen.
  TourModel(std::shared_ptr<MediaPlayer> player, UserDefaults& defaults,
            std::string_view localization);
  ~TourModel();
  TourModel(const TourModel&) = delete;
  TourModel& operator=(const TourModel&) = delete;

  MediaPlayer& player() { return *player_; }
  const std::shared_ptr<MediaPlayer>& playerHandle() const { return player_; }

  // True from the first playFromStart on; never false again.
  Published<bool> hasStarted{false};
  // The line for the playback time; none before playback has started.
  Published<std::optional<std::string>> caption;
  // Read through this field; set through setShowsSubtitles, which stores it.
  Published<bool> showsSubtitles{false};

  void setShowsSubtitles(bool shows);
  // Started, then from zero exactly, playing.
  void playFromStart();
  // Publishes the line for `seconds` when it differs from the current one.
  void updateCaption(double seconds);
  // Pauses and ends the time observer.
  void stop();
  bool isObservingTime() const { return static_cast<bool>(timeObserver_); }

  // Off for an English localization, on for any other.
  static bool defaultShowsSubtitles(std::string_view localization);

 private:
  std::shared_ptr<MediaPlayer> player_;
  UserDefaults& defaults_;
  Subscription timeObserver_;  // last: ends before the fields go
};

}  // namespace quendix::settings
