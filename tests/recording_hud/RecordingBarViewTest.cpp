#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "design/HUDContrast.h"
#include "design/Theme.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "recording_hud/widgets/RecordingBarView.h"

// Offscreen probes of the bar's views: which keys fire what, and what the
// labels say.

namespace quendix::hud {
namespace {

void press(QWidget* widget, int key) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

bool showsText(const QWidget& root, const QString& text) {
  for (const auto* label : root.findChildren<QLabel*>()) {
    if (label->text() == text) return true;
  }
  return false;
}

TEST(RecordingBarViewTest, KeysOfTheBar) {
  RecordingBarModel model;
  std::vector<std::string> calls;
  model.onEndFocus = [&] { calls.push_back("endFocus"); };
  model.onIssueAction = [&](const std::string& id, RecordingBarIssueButton) {
    calls.push_back(id);
  };
  RecordingBarView view(model, {});
  press(&view, Qt::Key_Return);
  EXPECT_TRUE(calls.empty());
  model.issues.set({{"capture", design::BannerKind::error, "The display went to sleep.",
                     std::nullopt, std::nullopt, "Stop and upload", std::nullopt}});
  press(&view, Qt::Key_Return);
  press(&view, Qt::Key_Escape);
  EXPECT_EQ(calls, (std::vector<std::string>{"capture", "endFocus"}));
  EXPECT_TRUE(showsText(view, "The display went to sleep."));
}

TEST(RecordingBarViewTest, ClockAndPausedTextFollowTheModel) {
  RecordingBarModel model;
  RecordingBarView view(model, {});
  model.seconds.set(75);
  EXPECT_TRUE(showsText(view, "1:15"));
  model.isPaused.set(true);
  EXPECT_TRUE(showsText(view, "Paused · 1:15"));
  model.secondsUntilLimit.set(48);
  EXPECT_TRUE(showsText(view, "0:48 left"));
  model.microphoneLost.set(true);
  EXPECT_TRUE(showsText(view, "No mic"));
  EXPECT_EQ(view.accessibleName(), "Recording controls");
}

TEST(RecordingBarViewTest, ConfirmationKeysKeepRecordingUnlessBusy) {
  RecordingBarModel model;
  int kept = 0;
  int confirmed = 0;
  model.onDismissConfirmation = [&] { ++kept; };
  model.onConfirm = [&](RecordingBarConfirmation) { ++confirmed; };
  model.confirmation.set(RecordingBarConfirmation::restart);
  RecordingBarConfirmView view(model);
  EXPECT_TRUE(showsText(view, "Restart recording?"));
  press(&view, Qt::Key_Return);
  press(&view, Qt::Key_Escape);
  EXPECT_EQ(kept, 2);
  EXPECT_EQ(confirmed, 0);
  model.isBusy.set(true);
  press(&view, Qt::Key_Return);
  press(&view, Qt::Key_Escape);
  EXPECT_EQ(kept, 2);
  model.confirmation.set(std::nullopt);
  EXPECT_TRUE(showsText(view, "Delete this recording?"));
}

TEST(RecordingBarViewTest, TabReachesEachConfirmationButtonAndReturnStillKeepsRecording) {
  RecordingBarModel model;
  int kept = 0;
  std::vector<RecordingBarConfirmation> confirmed;
  model.onDismissConfirmation = [&] { ++kept; };
  model.onConfirm = [&](RecordingBarConfirmation c) { confirmed.push_back(c); };
  for (const auto kind : {RecordingBarConfirmation::restart, RecordingBarConfirmation::cancel}) {
    model.confirmation.set(kind);
    RecordingBarConfirmView view(model);
    view.show();
    view.activateWindow();
    QApplication::setActiveWindow(&view);
    view.setFocus();
    QApplication::processEvents();
    std::vector<QString> reached;
    for (int i = 0; i < 3; ++i) {
      press(QApplication::focusWidget(), Qt::Key_Tab);
      auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
      if (button) reached.push_back(button->text());
    }
    const QString confirm = kind == RecordingBarConfirmation::restart ? "Restart" : "Delete";
    EXPECT_NE(std::find(reached.begin(), reached.end(), confirm), reached.end())
        << confirm.toStdString();
    EXPECT_NE(std::find(reached.begin(), reached.end(), QString("Keep recording  Enter")),
              reached.end());

    // Return answers for the popover whichever button has the focus.
    const auto confirmHasFocus = [&] {
      auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
      return button && button->text() == confirm;
    };
    for (int i = 0; i < 6 && QApplication::focusWidget() && !confirmHasFocus(); ++i)
      press(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(confirmHasFocus());
    press(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(confirmed.empty());
    press(QApplication::focusWidget(), Qt::Key_Space);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &release);
    EXPECT_EQ(confirmed, std::vector<RecordingBarConfirmation>{kind});
    confirmed.clear();
  }
  EXPECT_EQ(kept, 2);
}

TEST(RecordingBarViewTest, ControllerShowsTheBarInAQtWindowThatReportsItsMoves) {
  MainLoop loop;
  auto appearance = std::make_shared<FakeAppearanceSource>();
  auto options = std::make_shared<FakeDisplayOptions>();
  options->setReduceMotion(true);
  design::PanelEnvironment panels{appearance, options};
  design::HUDPanelSupport support{options};
  auto defaults = UserDefaults::inMemory();
  design::RecordingAnnouncer announcer;
  struct Screens final : BarScreens {
    std::vector<BarScreen> screens() const override {
      return {{{0, 0, 1440, 900}, {0, 0, 1440, 900}, 1, "UUID-A"}};
    }
    Point pointerLocation() const override { return {}; }
    bool isLeftButtonDown() const override { return true; }
  } screens;
  int moves = 0;
  std::shared_ptr<RecordingBarController> controller;
  controller = RecordingBarController::make({*defaults,
                                             announcer,
                                             screens,
                                             recordingBarWindows(
                                                 {}, panels,
                                                 [&] {
                                                   ++moves;
                                                   controller->windowDidMove();
                                                 },
                                                 nullptr),
                                             confirmationWindows(panels),
                                             support,
                                             nullptr,
                                             {},
                                             {},
                                             isKeyWindow});
  controller->show();
  QCoreApplication::processEvents();
  auto& window = design::qtWindow(*controller->panel());
  ASSERT_TRUE(window.isVisible());
  EXPECT_EQ(window.frame().y, 24) << "above the bottom of the visible frame";

  window.setFrame({100, 200, window.frame().width, window.frame().height});
  QCoreApplication::processEvents();
  EXPECT_GT(moves, 0);
  const auto origins = defaults->dictionaryForKey(RecordingBarController::originsKey);
  ASSERT_TRUE(origins);
  EXPECT_EQ(*origins->at("UUID-A").asString(), "100,200");
  controller->tearDown();
}

}  // namespace
}  // namespace quendix::hud
