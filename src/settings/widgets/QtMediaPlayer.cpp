#include "settings/widgets/QtMediaPlayer.h"

#include <QAudioOutput>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoSink>

#include "logging/Logger.h"

namespace quendix::settings {

namespace {

constexpr const char* kScreenSaverService = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";

QDBusMessage screenSaverCall(const char* method) {
  return QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                                        method);
}

}  // namespace

// Qt picks its media back end once, at the first player. FFmpeg's is the
// library the recorder already uses; Debian's GStreamer one crashed here
// without the extra GStreamer plugins. An explicit choice is kept.
QObject* QtMediaPlayer::chooseBackend(QObject* parent) {
  if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  return parent;
}

QtMediaPlayer::QtMediaPlayer(const QUrl& source, QObject* parent)
    : QObject(chooseBackend(parent)),
      player_(new QMediaPlayer(this)),
      sink_(new QVideoSink(this)),
      audio_(new QAudioOutput(this)) {
  player_->setAudioOutput(audio_);
  player_->setVideoOutput(sink_);
  player_->setSource(source);
  connect(player_, &QMediaPlayer::playbackStateChanged, this, [this] { playingChanged(); });
  // A stopped player shows no frame after a seek: it plays, muted, until the
  // first frame arrives, then pauses there.
  connect(sink_, &QVideoSink::videoFrameChanged, this, [this] {
    if (!priming_) return;
    priming_ = false;
    player_->pause();
    audio_->setMuted(false);
  });
}

QtMediaPlayer::~QtMediaPlayer() {
  for (auto& [id, observer] : observers_) delete observer.timer;
  observers_.clear();
  wantsInhibit_ = false;
  uninhibit();
}

// Playing while priming leaves the back end's state as it was, so no state
// change would start the time observers: follow the state here as well.
void QtMediaPlayer::play() {
  endPriming();
  player_->play();
  playingChanged();
}

void QtMediaPlayer::pause() {
  endPriming();
  player_->pause();
  playingChanged();
}

void QtMediaPlayer::seek(double seconds) {
  player_->setPosition(static_cast<qint64>(seconds * 1000.0 + 0.5));
  if (player_->playbackState() == QMediaPlayer::StoppedState && !priming_) {
    priming_ = true;
    audio_->setMuted(true);
    player_->play();
  }
  notifyAll(seconds);
}

void QtMediaPlayer::endPriming() {
  if (!priming_) return;
  priming_ = false;
  audio_->setMuted(false);
}

bool QtMediaPlayer::isPlaying() const {
  return !priming_ && player_->playbackState() == QMediaPlayer::PlayingState;
}

double QtMediaPlayer::seconds() const { return static_cast<double>(player_->position()) / 1000.0; }

void QtMediaPlayer::setPreventsDisplaySleepDuringPlayback(bool prevents) {
  preventsDisplaySleep_ = prevents;
  playingChanged();
}

Subscription QtMediaPlayer::addPeriodicTimeObserver(double intervalSeconds,
                                                    std::function<void(double)> handler) {
  const int id = nextObserver_++;
  auto* timer = new QTimer(this);
  timer->setInterval(static_cast<int>(intervalSeconds * 1000.0 + 0.5));
  connect(timer, &QTimer::timeout, this, [this, id] {
    if (auto it = observers_.find(id); it != observers_.end()) it->second.handler(seconds());
  });
  observers_.emplace(id, Observer{timer, std::move(handler)});
  if (isPlaying()) timer->start();
  QPointer<QtMediaPlayer> self(this);
  return Subscription([self, id] {
    if (!self) return;
    if (auto it = self->observers_.find(id); it != self->observers_.end()) {
      delete it->second.timer;
      self->observers_.erase(it);
    }
  });
}

void QtMediaPlayer::notifyAll(double seconds) {
  std::vector<int> ids;
  for (const auto& [id, observer] : observers_) ids.push_back(id);
  for (int id : ids)
    if (auto it = observers_.find(id); it != observers_.end()) it->second.handler(seconds);
}

void QtMediaPlayer::playingChanged() {
  const bool playing = isPlaying();
  for (auto& [id, observer] : observers_) {
    if (playing && !observer.timer->isActive()) observer.timer->start();
    if (!playing) observer.timer->stop();
  }
  wantsInhibit_ = playing && preventsDisplaySleep_;
  if (wantsInhibit_) {
    inhibit();
  } else {
    uninhibit();
  }
}

void QtMediaPlayer::inhibit() {
  if (inhibitCookie_ || inhibitPending_) return;
  auto message = screenSaverCall("Inhibit");
  message << QStringLiteral("Quendix") << QStringLiteral("Playing the tour");
  inhibitPending_ = true;
  auto* watcher =
      new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    inhibitPending_ = false;
    const QDBusPendingReply<uint> reply = *w;
    if (reply.isError()) {
      Logger::debug("Tour: screen saver not inhibited: " +
                    reply.error().message().toStdString());
      return;
    }
    inhibitCookie_ = reply.value();
    // Playback stopped while the answer was on its way.
    if (!wantsInhibit_) uninhibit();
  });
}

void QtMediaPlayer::uninhibit() {
  if (!inhibitCookie_) return;
  auto message = screenSaverCall("UnInhibit");
  message << *inhibitCookie_;
  inhibitCookie_.reset();
  QDBusConnection::sessionBus().call(message, QDBus::NoBlock);
}

}  // namespace quendix::settings
