#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <map>
#include <optional>

#include "settings/MediaPlayer.h"

class QAudioOutput;
class QMediaPlayer;
class QTimer;
class QVideoSink;

namespace quendix::settings {

// The tour's player on Qt Multimedia: a QMediaPlayer decoding into a
// QVideoSink that our view paints (so the caption overlay sits above it on
// any platform plugin). Time observers tick every interval while playing.
// While it plays with display sleep prevented, the desktop's screen saver
// is inhibited over D-Bus (org.freedesktop.ScreenSaver); without that
// service the tour plays all the same.
//
// Main thread only.
class QtMediaPlayer final : public QObject, public MediaPlayer {
 public:
  explicit QtMediaPlayer(const QUrl& source, QObject* parent = nullptr);
  ~QtMediaPlayer() override;

  void play() override;
  void pause() override;
  void seek(double seconds) override;
  bool isPlaying() const override;
  void setPreventsDisplaySleepDuringPlayback(bool prevents) override;
  [[nodiscard]] Subscription addPeriodicTimeObserver(
      double intervalSeconds, std::function<void(double)> handler) override;

  QMediaPlayer* mediaPlayer() const { return player_; }
  QVideoSink* videoSink() const { return sink_; }
  bool isInhibitingScreenSaver() const { return inhibitCookie_.has_value() || inhibitPending_; }

 private:
  struct Observer {
    QTimer* timer;
    std::function<void(double)> handler;
  };
  static QObject* chooseBackend(QObject* parent);
  double seconds() const;
  void playingChanged();
  void notifyAll(double seconds);
  void endPriming();
  void inhibit();
  void uninhibit();

  QMediaPlayer* player_;
  QVideoSink* sink_;
  QAudioOutput* audio_;
  bool priming_ = false;  // playing muted until the first frame after a seek
  bool preventsDisplaySleep_ = false;
  int nextObserver_ = 0;
  std::map<int, Observer> observers_;
  std::optional<unsigned> inhibitCookie_;
  bool inhibitPending_ = false;
  bool wantsInhibit_ = false;
};

}  // namespace quendix::settings
