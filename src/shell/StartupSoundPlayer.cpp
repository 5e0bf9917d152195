#include "shell/StartupSoundPlayer.h"

#include <chrono>
#include <system_error>

#include "foundation/Clock.h"
#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"

namespace quendix {

namespace {

constexpr Logger::Component kStartupSoundLog{"STARTUP_SOUND"};

}  // namespace

std::optional<std::filesystem::path> StartupSoundPlayer::programSoundFile() {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return program.parent_path() / "resources" / "beep.mp3";
}

StartupSoundPlayer::StartupSoundPlayer(UserDefaults& defaults,
                                       std::optional<std::filesystem::path> soundFile,
                                       Loader loader)
    : defaults_(defaults), soundFile_(std::move(soundFile)), loader_(std::move(loader)) {}

void StartupSoundPlayer::preload() {
  if (preloaded_) return;
  preloaded_ = true;
  std::error_code ec;
  if (!soundFile_ || !std::filesystem::is_regular_file(*soundFile_, ec)) {
    kStartupSoundLog.warning("beep.mp3 not found in bundle; recording-start cue disabled");
    return;
  }
  try {
    auto clip = loader_(*soundFile_);
    if (!clip) throw Error("The sound could not be decoded.");
    clip->setVolume(kVolume);
    player_ = std::move(clip);
  } catch (...) {
    kStartupSoundLog.error("Failed to load beep.mp3: " +
                           localizedDescription(std::current_exception()));
  }
}

bool StartupSoundPlayer::isEnabled() const {
  const auto value = defaults_.object(kEnabledKey);
  return !value || value->asBool().value_or(true);
}

std::optional<double> StartupSoundPlayer::playFromStart() {
  if (!player_) return std::nullopt;
  player_->playFromStart();
  return player_->durationSeconds();
}

void StartupSoundPlayer::playStartCue(std::stop_token stop) {
  if (!isEnabled()) return;
  const auto duration = playFromStart();
  if (!duration) {
    kStartupSoundLog.warning("Player unavailable; skipping start cue");
    return;
  }
  if (isEnabled() && *duration > 0) {
    Clock::current().sleepFor(
        std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(*duration)),
        std::move(stop));
  }
}

}  // namespace quendix
