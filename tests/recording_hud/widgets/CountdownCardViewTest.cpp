#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>
#include <string>
#include <vector>

#include "design/HUDContrast.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "recording_hud/widgets/CountdownCardView.h"

namespace quendix::hud {
namespace {

class CountdownCardViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model.onCancel = [this] { calls.push_back("cancel"); };
    model.onStartNow = [this] { calls.push_back("start"); };
    model.onTryAgain = [this] { calls.push_back("retry"); };
    model.onBackToLauncher = [this] { calls.push_back("launcher"); };
    model.onCopyDetails = [this] { calls.push_back("copy"); };
  }
  void press(int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
  }

  std::shared_ptr<FakeAppearanceSource> appearance = std::make_shared<FakeAppearanceSource>();
  std::shared_ptr<FakeDisplayOptions> options = std::make_shared<FakeDisplayOptions>();
  design::HUDContrast contrast{options};
  design::HUDTheme theme{appearance, contrast};
  CountdownModel model;
  std::vector<std::string> calls;
  CountdownCardView view{model, theme, [] { return true; }};
};

TEST_F(CountdownCardViewTest, WidthPerPhaseAndALongFailureGrowsTheCard) {
  EXPECT_EQ(view.sizeHint().width(), 260);
  model.phase.set(CountdownModel::Phase::preparing());
  EXPECT_EQ(view.sizeHint().width(), 260);
  model.phase.set(CountdownModel::Phase::failed("Short."));
  EXPECT_EQ(view.sizeHint().width(), 300);
  const int shortHeight = view.sizeHint().height();
  model.phase.set(CountdownModel::Phase::failed(std::string(40, 'x') + " the display went to sleep "
                                                "while the recording was being prepared, twice."));
  EXPECT_EQ(view.sizeHint().width(), 300);
  EXPECT_GT(view.sizeHint().height(), shortHeight);
}

TEST_F(CountdownCardViewTest, ReturnAndEscapePerPhase) {
  press(Qt::Key_Return);
  press(Qt::Key_Escape);
  model.phase.set(CountdownModel::Phase::preparing());
  press(Qt::Key_Return);
  press(Qt::Key_Escape);
  model.phase.set(CountdownModel::Phase::failed("x"));
  press(Qt::Key_Enter);
  press(Qt::Key_Escape);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"start", "cancel", "cancel", "retry", "launcher"}));
}

TEST_F(CountdownCardViewTest, ButtonsTakeClicks) {
  model.phase.set(CountdownModel::Phase::failed("x"));
  view.resize(view.sizeHint());
  const QPointF copy(40, view.height() - 30);
  const QPointF retry(view.width() - 40, view.height() - 30);
  for (const QPointF at : {copy, retry}) {
    QMouseEvent event(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"copy", "retry"}));
}

}  // namespace
}  // namespace quendix::hud
