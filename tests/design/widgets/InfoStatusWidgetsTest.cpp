#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QVBoxLayout>

#include "support/qt/QtProbes.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/InfoButton.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/StatusWell.h"
#include "design/widgets/Wells.h"

namespace quendix::design {
namespace {

using test::near;
using test::renderTransparent;

// Lets a closed popup go (it deletes itself later).
void settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

class InfoButtonWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(200, 100);
    auto* layout = new QVBoxLayout(&window_);
    button_ = new HUDInfoButton("Countdown", "Counts down before the recording starts.");
    layout->addWidget(button_);
    setHUDPalette(&window_, HUDPalette::dark());
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }
  void TearDown() override { settle(); }

  // Through the window system, as a real click: while a popup is open Qt
  // hands the press to the popup first, and may pass it on afterwards (a
  // posted event, which a real release follows).
  void clickInWindow(QPoint pos) {
    QTest::mousePress(window_.windowHandle(), Qt::LeftButton, {}, pos);
    settle();
    QTest::mouseRelease(window_.windowHandle(), Qt::LeftButton, {}, pos);
    settle();
  }
  void clickButton() { clickInWindow(button_->mapTo(&window_, button_->rect().center())); }

  QWidget window_;
  HUDInfoButton* button_ = nullptr;
};

TEST_F(InfoButtonWindow, RepeatedClicksOpenAndCloseTheExplanation) {
  for (int round = 0; round < 3; ++round) {
    clickButton();
    ASSERT_TRUE(button_->isShown()) << round;
    EXPECT_EQ(QApplication::activePopupWidget(), button_->popover());
    // With the explanation open, the press on the button reaches the popup
    // first and closes it; it must not reach the button and reopen it.
    clickButton();
    EXPECT_FALSE(button_->isShown()) << round;
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
}

TEST_F(InfoButtonWindow, AClickElsewhereClosesItAndTheGlyphReturnsToMuted) {
  clickButton();
  ASSERT_TRUE(button_->isShown());
  EXPECT_EQ(button_->glyphColor(), toQColor(HUDPalette::dark().fg));
  const QRect open = button_->popover()->geometry();
  QPoint outside(195, 5);
  ASSERT_FALSE(open.contains(window_.mapToGlobal(outside)));
  clickInWindow(outside);
  EXPECT_FALSE(button_->isShown());
  EXPECT_EQ(button_->glyphColor(), toQColor(HUDPalette::dark().muted));
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button_->mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(button_, &enter);
  EXPECT_EQ(button_->glyphColor(), toQColor(HUDPalette::dark().fg));

  clickButton();
  ASSERT_TRUE(button_->isShown());
  QTest::keyClick(button_->popover(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(button_->isShown());
}

TEST_F(InfoButtonWindow, ExplanationIsA308WideColumnInTheRowsPalette) {
  clickButton();
  ASSERT_NE(button_->popover(), nullptr);
  InfoPopover& popover = *button_->popover();
  EXPECT_EQ(popover.width(), 308);
  EXPECT_EQ(popover.text()->width(), 280);
  EXPECT_EQ(popover.text()->textColor(), toQColor(HUDPalette::dark().fg));
  EXPECT_EQ(hudPaletteOf(&popover), HUDPalette::dark());
  EXPECT_GE(popover.y(), button_->mapToGlobal(QPoint(0, button_->height())).y());
  // It follows a palette change while open.
  setHUDPalette(&window_, HUDPalette::light());
  EXPECT_EQ(popover.text()->textColor(), toQColor(HUDPalette::light().fg));
  const int oneLine = popover.height();
  popover.close();
  settle();

  HUDInfoButton wordy("Countdown",
                      QString("Counts down before the recording starts. ").repeated(8));
  wordy.setParent(&window_);
  wordy.show();
  wordy.click();
  settle();
  ASSERT_NE(wordy.popover(), nullptr);
  EXPECT_EQ(wordy.popover()->width(), 308);
  EXPECT_GT(wordy.popover()->height(), oneLine);
  wordy.popover()->close();
}

TEST(HUDInfoButtonTest, SpokenAsAboutTheSettingWithTheExplanationAsHint) {
  HUDInfoButton button("Countdown", "Counts down before the recording starts.");
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&button);
  EXPECT_EQ(spoken->text(QAccessible::Name), "About Countdown");
  EXPECT_EQ(spoken->text(QAccessible::Help), "Counts down before the recording starts.");
  EXPECT_EQ(button.sizeHint(), QSize(18, 18));
}

TEST(HUDStatusWellTest, TintedTilesAndASpinnerOnlyWhileWaiting) {
  QWidget host;
  setHUDPalette(&host, HUDPalette::light());
  auto* well = new HUDStatusWell(StatusWellState::done(), &host);
  EXPECT_EQ(well->size(), QSize(28, 28));
  EXPECT_EQ(well->spinner(), nullptr);
  EXPECT_TRUE(near(renderTransparent(*well).pixelColor(4, 14), toQColor(HUDPalette::light().okBg)));
  well->setState(StatusWellState::attention(HUDIcon::mic));
  EXPECT_TRUE(
      near(renderTransparent(*well).pixelColor(4, 14), toQColor(HUDPalette::light().warnBg)));
  well->setState(StatusWellState::waiting());
  ASSERT_NE(well->spinner(), nullptr);
  EXPECT_EQ(well->spinner()->strokeColor(), toQColor(HUDPalette::light().muted));
  setHUDPalette(&host, HUDPalette::dark());
  EXPECT_EQ(well->spinner()->strokeColor(), toQColor(HUDPalette::dark().muted));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(well)->text(QAccessible::Name), "");

  host.show();
  auto* later = new HUDStatusWell(StatusWellState::waiting());
  later->setParent(&host);
  later->show();
  EXPECT_EQ(later->spinner()->strokeColor(), toQColor(HUDPalette::dark().muted))
      << "made before it was placed under the palette";
}

}  // namespace
}  // namespace quendix::design
