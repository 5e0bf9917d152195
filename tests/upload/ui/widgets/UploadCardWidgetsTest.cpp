#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"
#include "support/qt/QtProbes.h"
#include "upload/ui/widgets/UploadCardWidgets.h"

namespace quendix::test {
namespace {

using Phase = UploadCardModel::Phase;

void press(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(&widget, &event);
}

TEST(UploadNoticeWidget, StaysThreeHundredSixtyWideAndWrapsLongText) {
  UploadNoticeWidget shortNotice("That was too short to save.");
  UploadNoticeWidget longNotice(
      "That was too short to save. Record for a little longer next time, and the recording "
      "will upload to your workspace as usual.");
  for (auto* notice : {&shortNotice, &longNotice}) {
    notice->adjustSize();
    EXPECT_EQ(notice->width(), 360);
  }
  EXPECT_TRUE(longNotice.label()->wordWrap());
  EXPECT_GT(longNotice.height(), shortNotice.height() + 10);
  EXPECT_EQ(longNotice.sizeHint(), longNotice.size());
}

TEST(ProgressTrackWidget, FillsFromTheLeadingEdgeAndKeepsItsNub) {
  ProgressTrackWidget track;
  track.resize(300, 6);
  const auto& hud = design::hudPaletteOf(&track);
  const QColor fill = design::toQColor(hud.primary);
  const QColor rest = design::toQColor(hud.track);
  struct Case {
    double progress;
    Qt::LayoutDirection direction;
    int filledX;
    int clearX;
  };
  const Case cases[] = {
      {0, Qt::LeftToRight, 3, 20},
      {-1, Qt::LeftToRight, 3, 20},
      {std::nan(""), Qt::LeftToRight, 3, 20},
      {0.5, Qt::LeftToRight, 140, 160},
      {0.5, Qt::RightToLeft, 160, 140},
      {0, Qt::RightToLeft, 296, 280},
      {2, Qt::LeftToRight, 296, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progress);
    track.setLayoutDirection(c.direction);
    track.setProgress(c.progress, true);
    const QImage image = renderTransparent(track);
    EXPECT_TRUE(near(image.pixelColor(c.filledX, 3), fill, 4));
    if (c.clearX >= 0) {
      EXPECT_TRUE(near(image.pixelColor(c.clearX, 3), rest, 4));
    }
  }
}

class UploadCardWidgetTest : public ::testing::Test {
 protected:
  UploadCardWidgetTest() {
    model_.onPrimary = [this] { calls_.push_back("primary"); };
    model_.onHide = [this] { calls_.push_back("hide"); };
    model_.onCopyLink = [this] { calls_.push_back("copyLink"); };
    model_.onDelete = [this] { calls_.push_back("delete"); };
  }

  std::shared_ptr<int> owner_ = std::make_shared<int>(0);
  UploadCardModel model_{"rec-1", Phase::paused("You’re offline."), "Design review", std::nullopt};
  std::vector<std::string> calls_;
};

TEST_F(UploadCardWidgetTest, DeleteConfirmationAnswersReturnAndEscapeWithoutHiding) {
  UploadCardWidget card(model_, owner_);
  model_.isConfirmingDelete.set(true);
  EXPECT_EQ(card.content().form, UploadCardContent::Form::deleteConfirmation);
  press(card, Qt::Key_Return);
  EXPECT_FALSE(model_.isConfirmingDelete.value());
  EXPECT_EQ(card.content().form, UploadCardContent::Form::phase);
  model_.isConfirmingDelete.set(true);
  press(card, Qt::Key_Escape);
  EXPECT_FALSE(model_.isConfirmingDelete.value());
  EXPECT_TRUE(calls_.empty());

  // Outside the confirmation Return retries and Escape hides.
  press(card, Qt::Key_Return);
  press(card, Qt::Key_Escape);
  EXPECT_EQ(calls_, (std::vector<std::string>{"primary", "hide"}));
}

TEST_F(UploadCardWidgetTest, CompactDoneRowCopiesWithCtrlC) {
  UploadCardWidget card(model_, owner_);
  model_.phase.set(Phase::done());
  model_.isCompact.set(true);
  EXPECT_EQ(card.content().form, UploadCardContent::Form::compact);
  EXPECT_EQ(card.width(), 360);
  press(card, Qt::Key_C, Qt::ControlModifier);
  press(card, Qt::Key_Return);
  EXPECT_EQ(calls_, (std::vector<std::string>{"copyLink"}));
  EXPECT_EQ(card.accessibleName(), "Design review");
}

TEST_F(UploadCardWidgetTest, ADisabledPrimaryIgnoresReturn) {
  UploadCardWidget card(model_, owner_);
  model_.primaryDisabledReason.set("Another account is signed in.");
  press(card, Qt::Key_Return);
  EXPECT_TRUE(calls_.empty());
  bool reasonShown = false;
  for (auto* label : card.findChildren<QLabel*>()) {
    reasonShown |= label->text() == "Another account is signed in.";
  }
  EXPECT_TRUE(reasonShown);
}

TEST_F(UploadCardWidgetTest, ProgressReportsMoveTheTrackWithoutRedrawingTheCard) {
  UploadCardWidget card(model_, owner_);
  model_.phase.set(Phase::uploading(0.2, std::nullopt));
  QPointer<ProgressTrackWidget> track = card.track();
  ASSERT_TRUE(track);
  model_.phase.set(Phase::uploading(0.6, "about 1 min left"));
  EXPECT_EQ(card.track(), track.data());
  EXPECT_EQ(track->shownProgress(), 0.6);
  bool lineShown = false;
  for (auto* label : card.findChildren<QLabel*>()) {
    lineShown |= label->text() == "60% · about 1 min left";
  }
  EXPECT_TRUE(lineShown);
  // Anything else draws the card anew.
  model_.isSlow.set(true);
  EXPECT_NE(card.track(), track.data());
}

}  // namespace
}  // namespace quendix::test
