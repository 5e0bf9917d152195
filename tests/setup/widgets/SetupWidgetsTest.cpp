#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QThread>
#include <chrono>

#include "design/Announcer.h"
#include "design/widgets/CheckboxToggle.h"
#include "design/widgets/CrossFade.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Wells.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "setup/SetupSourceValues.h"
#include "setup/widgets/SetupRows.h"
#include "setup/widgets/SetupView.h"

// Offscreen probes of the setup rows and page (the program's offscreen
// application comes with the Qt test support).
namespace quendix::setup {
namespace {

using P = SetupPermission;
using S = SetupPermissionStatus;

void pump(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

class SetupViewTest : public ::testing::Test, protected test::SetupSourceValues {
 protected:
  SetupViewTest() : scopedClock_(clock_) { statuses_.set({{P::screenRecording, S::notAllowed}}); }

  void make(std::optional<SetupStep> anchor = std::nullopt) {
    SetupScreen::Sources s = publishedSources();
    s.beginSignIn = [this] {
      ++signIns_;
      return std::optional<std::string>{};
    };
    s.requestPermission = [this](P p) { requested_.push_back(p); };
    s.openURL = [this](const std::string& url) { opened_.push_back(url); };
    screen_ = std::make_unique<SetupScreen>(std::move(s), anchor, [this] { ++finishes_; },
                                            [](P) {});
    view_ = std::make_unique<SetupView>(*screen_, "https://quendix.test",
                                        [this] { return reduceMotion_; });
    view_->resize(800, 600);
  }
  void show() {
    view_->show();
    QApplication::setActiveWindow(view_.get());
    pump();
  }
  void pressReturn() {
    QTest::keyClick(view_.get(), Qt::Key_Return);
    pump();
  }

  VirtualClock clock_;
  ScopedClock scopedClock_;
  MainLoop loop_;
  bool reduceMotion_ = false;
  std::unique_ptr<SetupScreen> screen_;
  std::unique_ptr<SetupView> view_;
  int signIns_ = 0;
  int finishes_ = 0;
  std::vector<P> requested_;
  std::vector<std::string> opened_;
};

TEST_F(SetupViewTest, ReturnPressesTheOneDefaultButtonOfTheNextStep) {
  make();
  show();
  // Not signed in: "Sign in".
  ASSERT_TRUE(view_->defaultButton());
  EXPECT_EQ(view_->defaultButton()->text(), QStringLiteral("Sign in"));
  EXPECT_TRUE(view_->returnShortcut()->isEnabled());
  pressReturn();
  EXPECT_EQ(signIns_, 1);

  // A service publishing the same value leaves the rows alone.
  auto* signInButton = view_->defaultButton();
  isOnline_.set(true);
  pump();
  EXPECT_EQ(view_->defaultButton(), signInButton);

  // Signed in: the Screen Recording row's button.
  isSignedIn_.set(true);
  pump();
  ASSERT_TRUE(view_->defaultButton());
  EXPECT_EQ(view_->defaultButton()->text(), QStringLiteral("Check Again"));
  pressReturn();
  EXPECT_EQ(requested_, std::vector<P>{P::screenRecording});
  EXPECT_FALSE(view_->openRecorderButton()->isEnabled());

  // Only the agreement left: it has no button, so Return does nothing.
  statuses_.set({{P::screenRecording, S::allowed}, {P::accessibility, S::allowed},
                 {P::inputMonitoring, S::allowed}, {P::microphone, S::notAllowed}});
  pump();
  EXPECT_FALSE(view_->defaultButton());
  EXPECT_FALSE(view_->returnShortcut()->isEnabled());

  // Everything done: "Open the recorder".
  hasAgreed_.set(true);
  pump();
  EXPECT_TRUE(view_->openRecorderButton()->isEnabled());
  EXPECT_EQ(view_->defaultButton(), view_->openRecorderButton());
  EXPECT_FALSE(view_->nextStepLink());
  pressReturn();
  EXPECT_EQ(finishes_, 1);
}

TEST_F(SetupViewTest, OpensAtItsAnchorAndScrollsToANewNextStep) {
  make(SetupStep::permission(P::inputMonitoring));
  isSignedIn_.set(true);
  show();
  auto* bar = view_->scrollArea()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the page should scroll at 800 × 600";
  const int anchored = view_->centredValue(SetupStep::permission(P::inputMonitoring));
  EXPECT_GT(anchored, 0);
  EXPECT_EQ(bar->value(), anchored);
  EXPECT_EQ(view_->topDivider()->isVisible(), true);

  // The next step moves to Accessibility: an animated scroll to its row.
  statuses_.set({{P::screenRecording, S::allowed}});
  // Looked at as soon as it runs: a slow machine's pumping can outlast it.
  for (int i = 0; i < 20 && !view_->scrollAnimation(); ++i) QCoreApplication::processEvents();
  ASSERT_TRUE(view_->scrollAnimation());
  EXPECT_EQ(view_->scrollAnimation()->duration(), 150);
  EXPECT_EQ(view_->scrollAnimation()->endValue().toInt(),
            view_->centredValue(SetupStep::permission(P::accessibility)));

  // Under Reduce Motion the same kind of move lands at once.
  reduceMotion_ = true;
  statuses_.set({{P::screenRecording, S::allowed}, {P::accessibility, S::allowed}});
  pump();
  EXPECT_EQ(bar->value(), view_->centredValue(SetupStep::permission(P::inputMonitoring)));

  bar->setValue(0);
  pump();
  EXPECT_FALSE(view_->topDivider()->isVisible());
}

TEST_F(SetupViewTest, EachChangeOfThePageEasesInUnlessMotionIsReduced) {
  make();
  show();
  QWidget* page = view_->scrollArea()->viewport();
  EXPECT_EQ(design::crossFadeOverlay(page), nullptr) << "the first rendering does not fade";
  isSignedIn_.set(true);
  pump();
  QWidget* overlay = design::crossFadeOverlay(page);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->geometry(), page->rect());
  EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
  // Gone once the 0.15 s have passed.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (design::crossFadeOverlay(page) && std::chrono::steady_clock::now() < until) {
    pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(10);
  }
  EXPECT_EQ(design::crossFadeOverlay(page), nullptr);

  reduceMotion_ = true;
  statuses_.set({{P::screenRecording, S::allowed}});
  pump();
  EXPECT_EQ(design::crossFadeOverlay(page), nullptr);
}

TEST_F(SetupViewTest, TheUsersOwnScrollReleasesTheAnchor) {
  make(SetupStep::agreement());
  isSignedIn_.set(true);
  show();
  auto* bar = view_->scrollArea()->verticalScrollBar();
  ASSERT_EQ(bar->value(), view_->centredValue(SetupStep::agreement()));
  ASSERT_GT(bar->value(), 0);
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(bar->value(), 0);
  // Rows settling afterwards no longer pull the page back.
  statuses_.set({{P::screenRecording, S::notAllowed}, {P::camera, S::turnedOff}});
  view_->resize(800, 560);
  pump();
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(SetupViewTest, AgreementBoxShowsTheSnapshotNotItsClick) {
  make();
  show();
  // The box reports the wish and waits for the next snapshot.
  QTest::mouseClick(view_->agreementBox(), Qt::LeftButton, {},
                    view_->agreementBox()->boxRect().center().toPoint());
  EXPECT_FALSE(view_->agreementBox()->isChecked());
  hasAgreed_.set(true);
  pump();
  EXPECT_TRUE(view_->agreementBox()->isChecked());
}

TEST(SetupPermissionRowWidget, MissingCameraChecksAgainWithoutReturnAndTheHintOffersARestart) {
  int acts = 0, restarts = 0;
  SetupPermissionRowWidget camera(P::camera, S::notAllowed, true, false, [&] { ++acts; },
                                  [&] { ++restarts; });
  ASSERT_TRUE(camera.button());
  EXPECT_EQ(camera.button()->text(), QStringLiteral("Check Again"));
  EXPECT_FALSE(camera.button()->property("setupDefault").toBool());
  EXPECT_FALSE(camera.restartLink());
  camera.button()->click();
  EXPECT_EQ(acts, 1);

  SetupPermissionRowWidget screen(P::screenRecording, S::notAllowed, false, true, [&] { ++acts; },
                                  [&] { ++restarts; });
  ASSERT_TRUE(screen.restartLink());
  screen.restartLink()->click();
  EXPECT_EQ(restarts, 1);

  SetupPermissionRowWidget checking(P::accessibility, S::checking, true, false, nullptr, nullptr);
  EXPECT_FALSE(checking.button());
  EXPECT_EQ(checking.row()->textPart()->accessibleName(),
            QStringLiteral("Accessibility, required, checking. Brings windows forward and shows "
                           "which one you work in."));
}

TEST(SetupPermissionRowWidget, RestartSubtitleTakesTheWarningColourOfTheWindowsPalette) {
  QWidget window;
  auto* row = new SetupPermissionRowWidget(P::inputMonitoring, S::needsRestart, false, false,
                                           nullptr, nullptr, &window);
  ASSERT_TRUE(row->row()->subtitle());
  EXPECT_EQ(row->row()->subtitle()->textColor(),
            design::toQColor(design::HUDPalette::light().warn));
  design::setHUDPalette(&window, design::HUDPalette::dark());
  EXPECT_EQ(row->row()->subtitle()->textColor(),
            design::toQColor(design::HUDPalette::dark().warn));
}

TEST(SettingsPermissionRows, FollowTheModelAndNeverAnswerReturn) {
  auto defaults = UserDefaults::inMemory();
  design::RecordingAnnouncer announcer;
  SetupPermissionsModel model({}, *defaults, announcer,
                              SetupPermissionsModel::Statuses{{P::screenRecording, S::notAllowed}});
  int relaunches = 0;
  const auto rows = makeSettingsPermissionRows(model, [&] { ++relaunches; });
  ASSERT_EQ(rows.size(), 5u);
  std::vector<std::unique_ptr<QWidget>> owned(rows.begin(), rows.end());
  auto* screen = dynamic_cast<PermissionRowsView*>(rows[0]);
  auto* camera = dynamic_cast<PermissionRowsView*>(rows[4]);
  ASSERT_TRUE(screen && camera);
  ASSERT_TRUE(screen->current()->button());
  EXPECT_EQ(screen->current()->button()->text(), QStringLiteral("Check Again"));
  EXPECT_FALSE(screen->current()->button()->property("setupDefault").toBool());
  EXPECT_FALSE(camera->current()->button()) << "no status yet: checking";

  model.statuses.set({{P::screenRecording, S::allowed}, {P::camera, S::turnedOff}});
  EXPECT_FALSE(screen->current()->button());
  ASSERT_TRUE(camera->current()->button());
  EXPECT_EQ(camera->current()->button()->text(), QStringLiteral("Check Again"));

  model.statuses.set({{P::screenRecording, S::notAllowed}});
  model.suggestsScreenRestart.set(true);
  ASSERT_TRUE(screen->current()->restartLink());
  EXPECT_FALSE(camera->current()->restartLink());
  screen->current()->restartLink()->click();
  EXPECT_EQ(relaunches, 1);
}

TEST(SetupSkeletonRow, BlocksStandStillUnderReduceMotionAndKeepTheRowsFrame) {
  QWidget window;
  auto* still = new SetupSkeletonRow(true, &window);
  ASSERT_EQ(still->blocks().size(), 3u);
  EXPECT_EQ(still->blocks()[1]->sizeHint(), QSize(140, 12));
  EXPECT_DOUBLE_EQ(still->blocks()[0]->opacity(), 1.0);
  EXPECT_GE(still->minimumHeight(), 52);
  design::setHUDPalette(&window, design::HUDPalette::dark());
  ASSERT_EQ(still->blocks().size(), 3u) << "made again in the new palette";
}

}  // namespace
}  // namespace quendix::setup
