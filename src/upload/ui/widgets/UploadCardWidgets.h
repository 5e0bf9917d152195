#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "foundation/Subscription.h"
#include "upload/jobs/UploadCardModel.h"
#include "upload/ui/UploadCardContent.h"

class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace quendix {

// The thin bar of an uploading card: the palette's track, and a primary
// fill from the leading edge that never shrinks below a 6 px nub.
class ProgressTrackWidget final : public QWidget {
 public:
  explicit ProgressTrackWidget(QWidget* parent = nullptr);

  // Eases out over 0.15 s, or jumps under Reduce Motion.
  void setProgress(double progress, bool reduceMotion);
  double shownProgress() const { return shown_; }

  QSize sizeHint() const override { return {200, 6}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double shown_ = 0;
  QPointer<QVariantAnimation> animation_;
};

// The short notice beside the cards: an information mark and a text that
// wraps, 360 px wide, as tall as its text.
class UploadNoticeWidget final : public QWidget {
 public:
  explicit UploadNoticeWidget(const QString& text, QWidget* parent = nullptr);
  QLabel* label() const { return label_; }
  QSize sizeHint() const override;

 private:
  QLabel* label_ = nullptr;
};

// One upload card, redrawn from `uploadCardContent` at every change of its
// model. Return, Escape and Ctrl+C press what `actionForKey` says.
class UploadCardWidget final : public QWidget {
 public:
  // `owner` keeps the model alive; a menu entry chosen after it has gone
  // does nothing.
  UploadCardWidget(UploadCardModel& model, std::weak_ptr<const void> owner,
                   QWidget* parent = nullptr);

  const UploadCardContent& content() const { return content_; }
  ProgressTrackWidget* track() const { return track_; }
  QSize sizeHint() const override;
  void setReduceMotion(bool on) { reduceMotion_ = on; }
  // Runs one of the card's actions as its control would.
  void perform(CardAction action);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rebuild();
  void openMoreMenu(QWidget* anchor);

  UploadCardModel& model_;
  std::weak_ptr<const void> owner_;
  UploadCardContent content_;
  QVBoxLayout* layout_ = nullptr;
  QPointer<QWidget> body_;
  QPointer<ProgressTrackWidget> track_;
  QPointer<QLabel> percent_;
  bool reduceMotion_ = false;
  std::vector<Subscription> subscriptions_;
};

}  // namespace quendix
