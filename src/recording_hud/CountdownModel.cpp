#include "recording_hud/CountdownModel.h"

namespace quendix::hud::countdown {

double cardWidth(const CountdownModel::Phase& phase) {
  return phase.kind == CountdownModel::Phase::Kind::failed ? 300 : 260;
}

std::string countingTitle(int remaining) {
  return "Recording starts in " + std::to_string(remaining);
}

std::string startAnnouncement(int seconds) {
  return "Recording starts in " + std::to_string(seconds) +
         (seconds == 1 ? " second" : " seconds");
}

std::string failureBody(const std::string& message) {
  return message + " Nothing was recorded. Try again, or copy the details for support.";
}

std::string failureAnnouncement(const std::string& reason) {
  return "Couldn’t start recording. " + reason;
}

std::optional<std::string> captionText(const CountdownModel& model) {
  using Kind = CountdownModel::Phase::Kind;
  switch (model.phase.value().kind) {
    case Kind::counting:
      return model.caption.value();
    case Kind::preparing:
      if (model.isSlow.value()) return std::string(slowCaption);
      return model.caption.value();
    case Kind::failed:
      return std::nullopt;
  }
  return std::nullopt;
}

std::function<void()> keyAction(const CountdownModel& model, CardKey key) {
  using Kind = CountdownModel::Phase::Kind;
  switch (model.phase.value().kind) {
    case Kind::counting:
      return key == CardKey::returnKey ? model.onStartNow : model.onCancel;
    case Kind::preparing:
      if (key == CardKey::escape) return model.onCancel;
      return nullptr;
    case Kind::failed:
      return key == CardKey::returnKey ? model.onTryAgain : model.onBackToLauncher;
  }
  return nullptr;
}

}  // namespace quendix::hud::countdown
