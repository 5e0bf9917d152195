#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QShortcut>
#include <QTest>

#include "account/AccountTestSupport.h"
#include "account/ui/widgets/SignInView.h"
#include "design/widgets/Cards.h"
#include "shell/widgets/ShellHiddenShortcut.h"
#include "support/qt/QtProbes.h"

namespace quendix::test {
namespace {

class SignInViewTest : public AuthFixture {
 protected:
  SignInViewTest() {
    SignInFlow::Shell shell;
    shell.openURL = [](const std::string&, UrlOpener::Done) {};
    flow_ = std::make_unique<SignInFlow>(auth_, shell, "https://app.quendix.test");
    model_ = std::make_shared<SignInWindowModel>(
        *flow_, auth_, online_, SignInWindowModel::Ports{[this] { window_.hide(); }},
        "https://app.quendix.test");
    view_ = new SignInView(model_, "https://app.quendix.test", &window_);
    window_.resize(420, 380);
    view_->resize(420, 380);
    window_.show();
    window_.activateWindow();
    QApplication::setActiveWindow(&window_);
  }
  ~SignInViewTest() override { QApplication::processEvents(); }

  void key(Qt::Key k) {
    QTest::keyClick(&window_, k);
    QApplication::processEvents();
  }
  // The texts of the banners on show.
  std::vector<QString> bannerTitles() const {
    // Drawings replaced by a redraw go at the next turn of the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<QString> titles;
    for (auto* widget : view_->findChildren<QWidget*>()) {
      if (auto* banner = dynamic_cast<design::DSBanner*>(widget)) {
        titles.push_back(banner->titleLabel()->text());
      }
    }
    return titles;
  }

  AuthService auth_{dependencies()};
  Published<bool> online_{true};
  std::unique_ptr<SignInFlow> flow_;
  std::shared_ptr<SignInWindowModel> model_;
  QWidget window_;
  SignInView* view_ = nullptr;
};

TEST_F(SignInViewTest, EscapeWhileWaitingGoesIdleAndASecondCloses) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  key(Qt::Key_Return);  // "Sign in with browser"
  ASSERT_EQ(flow_->phase.value(), SignInFlow::Phase::waiting);
  EXPECT_TRUE(view_->shownState().waiting);
  key(Qt::Key_Escape);
  EXPECT_EQ(flow_->phase.value(), SignInFlow::Phase::idle);
  EXPECT_TRUE(window_.isVisible());
  key(Qt::Key_Escape);
  EXPECT_FALSE(window_.isVisible());
}

TEST_F(SignInViewTest, ANoticeHidesTheOfflineBannerAndTheCaptionComesAtSixtySeconds) {
  online_.set(false);
  QApplication::processEvents();
  EXPECT_EQ(bannerTitles(), std::vector<QString>{kOfflineBanner});
  flow_->notice.set(SignInFlow::Notice::rejected);
  QApplication::processEvents();
  EXPECT_EQ(bannerTitles(), std::vector<QString>{QString::fromStdString(
                                SignInFlow::message(SignInFlow::Notice::rejected))});

  model_->signIn(false);
  clock_.advance(SignInFlow::kLongWait);
  loop_.runPending();
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  bool captionShown = false;
  for (auto* label : view_->findChildren<QLabel*>()) {
    captionShown |= label->text() == kLongWaitCaption;
  }
  EXPECT_TRUE(captionShown);
}

}  // namespace
}  // namespace quendix::test
