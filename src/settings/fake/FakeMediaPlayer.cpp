#include "settings/fake/FakeMediaPlayer.h"

#include <cstdio>

namespace quendix::settings {

void FakeMediaPlayer::play() {
  playing = true;
  calls.push_back("play");
}

void FakeMediaPlayer::pause() {
  playing = false;
  calls.push_back("pause");
}

void FakeMediaPlayer::seek(double seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "seek %g", seconds);
  calls.emplace_back(text);
  tick(seconds);
}

Subscription FakeMediaPlayer::addPeriodicTimeObserver(double intervalSeconds,
                                                      std::function<void(double)> handler) {
  lastInterval = intervalSeconds;
  const int id = nextId_++;
  observers_.emplace(id, std::move(handler));
  return Subscription([this, id] { observers_.erase(id); });
}

void FakeMediaPlayer::tick(double seconds) {
  time = seconds;
  auto observers = observers_;
  for (auto& [id, handler] : observers)
    if (observers_.count(id)) handler(seconds);
}

}  // namespace quendix::settings
