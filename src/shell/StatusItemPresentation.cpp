#include "shell/StatusItemPresentation.h"

#include <cmath>

#include "design/PercentText.h"
#include "shell/MenuBarFormatting.h"
#include "shell/ShellConfirm.h"

namespace quendix {

namespace {

using Kind = AppStateModel::Activity::Kind;
using P = StatusItemPresentation;

}  // namespace

std::string statusItemSpokenTime(std::int64_t seconds, const std::string& locale) {
  std::string text = spokenDuration(seconds, locale);
  return text.empty() ? ShellConfirm::formatDuration(seconds) : text;
}

StatusItemPresentation statusItemPresentation(const AppStateModel::Activity& activity,
                                              std::int64_t elapsedSeconds, bool needsAttention,
                                              const StatusItemLocales& locales) {
  P p;
  switch (activity.kind) {
    case Kind::idle:
      p.dot = needsAttention ? P::Dot::attention : P::Dot::none;
      p.spokenValue = needsAttention ? "Quendix, needs attention" : "Quendix";
      break;
    case Kind::countdown:
      if (activity.remaining) {
        p.title = std::to_string(*activity.remaining);
        p.spokenValue = "Recording starts in " + p.title;
      } else {
        p.spokenValue = "Starting recording";
      }
      break;
    case Kind::recording:
      p.image = P::Image::spacer;
      p.dot = P::Dot::live;
      if (elapsedSeconds < kStatusItemTimeLeftFrom) {
        p.title = ShellConfirm::formatDuration(elapsedSeconds);
        p.spokenValue = "Recording, " + statusItemSpokenTime(elapsedSeconds, locales.app);
      } else {
        const std::int64_t left = kStatusItemHour - elapsedSeconds;
        p.title = ShellConfirm::formatDuration(left) + " left";
        p.titleColor = P::TitleColor::warning;
        p.spokenValue = statusItemSpokenTime(left, locales.app) + " left";
      }
      break;
    case Kind::paused:
      p.image = P::Image::pauseGlyph;
      p.title = ShellConfirm::formatDuration(elapsedSeconds);
      p.titleColor = P::TitleColor::warning;
      p.spokenValue = "Paused at " + statusItemSpokenTime(elapsedSeconds, locales.app);
      break;
    case Kind::saving:
      p.image = P::Image::saving;
      p.spokenValue = "Saving recording";
      break;
    case Kind::uploading:
      p.image = P::Image::uploadRing;
      if (activity.progress) {
        p.ringProgress = activity.progress;
        p.title = design::percentText(*activity.progress, locales.current);
        p.spokenValue =
            "Uploading, " +
            std::to_string(static_cast<long long>(std::round(*activity.progress * 100))) +
            " percent";
      } else {
        p.spokenValue = "Uploading";
      }
      break;
  }
  return p;
}

std::optional<std::string> StatusItemSpokenThrottle::update(AppStateModel::Activity::Kind kind,
                                                            std::int64_t elapsedSeconds,
                                                            const std::string& value) {
  const std::int64_t bucket = elapsedSeconds / 30;
  // Only the bucket counts, not the phase: a pause within the same bucket
  // keeps the value, and the state model announces the pause itself.
  if ((kind == Kind::recording || kind == Kind::paused) && bucket == lastSpokenBucket_ &&
      hasValue_) {
    return std::nullopt;
  }
  lastSpokenBucket_ = bucket;
  hasValue_ = true;
  return value;
}

Rect statusDotFrame(StatusItemPresentation::Dot dot, const Rect& imageRect) {
  if (dot == P::Dot::attention) return {imageRect.maxX() - 5, imageRect.maxY() - 6, 6, 6};
  return {imageRect.x + imageRect.width / 2 - 4, imageRect.y + imageRect.height / 2 - 4, 8, 8};
}

StatusItemClickResult statusItemClick(bool secondary, AppStateModel::Activity::Kind kind,
                                      bool launcherShown) {
  if (secondary || kind != Kind::idle) return StatusItemClickResult::showMenu;
  return launcherShown ? StatusItemClickResult::hideLauncher : StatusItemClickResult::showLauncher;
}

}  // namespace quendix
