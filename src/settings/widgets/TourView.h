#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <memory>

#include "foundation/Subscription.h"

class QLabel;
class QMediaPlayer;
class QVideoSink;

namespace quendix::design {
class HUDButton;
class HUDSwitch;
class FocusRing;
}  // namespace quendix::design

namespace quendix::settings {

class TourModel;
class TourPlayerView;

// The big round play button over the poster frame: clicks on the circle
// only, a ring in the design's ring colour at 0.4 while it has focus.
class TourPlayButton final : public QAbstractButton {
 public:
  explicit TourPlayButton(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  design::FocusRing* focusRing() const { return ring_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  design::FocusRing* ring_;
};

// The tour window's content: the title band, the video kept at 16:9 with
// the play button until playback starts, the subtitle line while subtitles
// are on, and the footer with the Subtitles switch and Close. Return plays
// while the play button shows; Escape closes.
class TourView final : public QWidget {
 public:
  // `sink` and `mediaPlayer` come with a Qt player (none with a fake).
  TourView(std::shared_ptr<TourModel> model, std::function<void()> onClose,
           QVideoSink* sink = nullptr, QMediaPlayer* mediaPlayer = nullptr,
           QWidget* parent = nullptr);
  ~TourView() override;

  TourPlayerView* playerView() const { return player_; }
  TourPlayButton* playButton() const { return play_; }
  design::HUDSwitch* subtitlesSwitch() const { return subtitles_; }
  design::HUDButton* closeButton() const { return close_; }
  QLabel* titleBand() const { return title_; }
  QWidget* videoArea() const;

 private:
  class VideoArea;
  void render();

  std::shared_ptr<TourModel> model_;
  QLabel* title_;
  VideoArea* videoArea_;
  TourPlayerView* player_;
  TourPlayButton* play_;
  design::HUDSwitch* subtitles_;
  design::HUDButton* close_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace quendix::settings
