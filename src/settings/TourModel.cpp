#include "settings/TourModel.h"

#include "foundation/UserDefaults.h"
#include "settings/PaneDefaults.h"
#include "settings/TourCaptions.h"

namespace quendix::settings {

TourModel::TourModel(std::shared_ptr<MediaPlayer> player, UserDefaults& defaults,
                     std::string_view localization)
    : player_(std::move(player)), defaults_(defaults) {
  player_->setPreventsDisplaySleepDuringPlayback(true);
  // A stored value of another type counts as absent; the default is not
  // written back, so a later change of language still changes it.
  showsSubtitles.set(
      storedSwitch(defaults_, kShowsSubtitlesKey, defaultShowsSubtitles(localization)));
  // The observer lives no longer than the model (it ends in stop() or with
  // timeObserver_), so `this` is valid whenever it runs.
  timeObserver_ = player_->addPeriodicTimeObserver(
      kCaptionInterval, [this](double seconds) { updateCaption(seconds); });
}

TourModel::~TourModel() = default;

bool TourModel::defaultShowsSubtitles(std::string_view localization) {
  if (localization.empty()) localization = "en";
  return !localization.starts_with("en");
}

void TourModel::setShowsSubtitles(bool shows) {
  showsSubtitles.set(shows);
  defaults_.set(kShowsSubtitlesKey, shows);
}

void TourModel::playFromStart() {
  hasStarted.setIfChanged(true);
  player_->seek(0);
  player_->play();
}

void TourModel::updateCaption(double seconds) {
  // The observer runs under the poster frame too; no line shows before the
  // user has started playback.
  if (!hasStarted.value()) return;
  caption.setIfChanged(TourCaptions::line(seconds));
}

void TourModel::stop() {
  player_->pause();
  timeObserver_.reset();
}

}  // namespace quendix::settings
