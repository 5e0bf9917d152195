#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <optional>

class QMediaPlayer;
class QSlider;
class QToolButton;
class QVideoSink;

namespace quendix::settings {

class MediaPlayer;

// The subtitle line over the video: a plate at the bottom, scaled with the
// overlay's width. Takes no clicks, so the controls below stay usable.
class TourCaptionOverlay final : public QWidget {
 public:
  explicit TourCaptionOverlay(QWidget* parent = nullptr);
  void setText(std::optional<QString> text);
  const std::optional<QString>& text() const { return text_; }
  // Where the plate is drawn now (empty without a line).
  QRectF plateRect() const;
  QFont lineFont() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Lines;
  Lines layOut() const;
  std::optional<QString> text_;
};

// The video of the tour, letterboxed in black, with the caption overlay on
// top and, once playback has started, play/pause and position controls
// that show while the pointer is over the video.
class TourPlayerView final : public QWidget {
 public:
  // `sink` and `mediaPlayer` are the Qt player's, when it is one.
  TourPlayerView(MediaPlayer& player, QVideoSink* sink, QMediaPlayer* mediaPlayer,
                 QWidget* parent = nullptr);

  void setCaption(std::optional<QString> caption) { overlay_->setText(std::move(caption)); }
  void setShowsControls(bool shows);
  bool showsControls() const { return showsControls_; }
  TourCaptionOverlay* captionOverlay() const { return overlay_; }
  QWidget* controls() const { return controls_; }
  QToolButton* playPauseButton() const { return playPause_; }
  QSlider* positionSlider() const { return position_; }
  // The last frame the video delivered (null before one arrives).
  const QImage& currentFrame() const { return frame_; }
  int framesReceived() const { return framesReceived_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void layOutChildren();
  void updateControls();

  MediaPlayer& player_;
  QPointer<QMediaPlayer> mediaPlayer_;
  QImage frame_;
  int framesReceived_ = 0;
  bool showsControls_ = false;
  bool hovered_ = false;
  TourCaptionOverlay* overlay_;
  QWidget* controls_;
  QToolButton* playPause_;
  QSlider* position_;
};

}  // namespace quendix::settings
