#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "design/widgets/Disclosure.h"
#include "design/widgets/HUDBanner.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/Switch.h"
#include "design/widgets/Wells.h"
#include "foundation/MainLoop.h"
#include "settings/widgets/ReportProblemSection.h"
#include "settings/widgets/ShellTextArea.h"

namespace quendix::settings {
namespace {

class ReportProblemSectionTest : public ::testing::Test {
 protected:
  ReportProblemSectionTest() {
    ReportProblemModel::Services services;
    services.currentTeamId = [] { return std::string("team-7"); };
    services.sendProblemReport = [](const std::string&, const std::string&, bool) {
      return std::string("QDX-0001");
    };
    services.showToast = [this](design::ToastKind, const std::string& title) {
      toasts.push_back(title);
    };
    services.copyToPasteboard = [](const std::string& text) {
      QApplication::clipboard()->setText(QString::fromStdString(text));
    };
    section = std::make_unique<ReportProblemSection>(services, signedIn, online);
    section->resize(600, 500);
    section->show();
    QCoreApplication::processEvents();
  }
  bool pumpUntil(const std::function<bool()>& done) {
    return loop.runUntil(
        [&] {
          QCoreApplication::processEvents();
          return done();
        },
        std::chrono::seconds(5));
  }

  MainLoop loop;
  Published<bool> signedIn{true};
  Published<bool> online{true};
  std::vector<std::string> toasts;
  std::unique_ptr<ReportProblemSection> section;
};

TEST_F(ReportProblemSectionTest, SendingEmptiesTheFieldShowsTheBannerAndCopyPutsTheBareReference) {
  EXPECT_FALSE(section->sendButton()->isEnabled());
  section->textArea()->editor()->setFocus();
  QTest::keyClicks(section->textArea()->editor(), "It froze");
  EXPECT_TRUE(section->sendButton()->isEnabled());
  EXPECT_FALSE(section->footerCaption()->isVisible());

  section->sendButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return section->banner() != nullptr; }));
  EXPECT_EQ(section->textArea()->text(), "");
  EXPECT_TRUE(section->textArea()->promptShown());
  EXPECT_FALSE(section->sendButton()->isEnabled());
  EXPECT_EQ(section->banner()->titleLabel()->text(), "Sent. Your reference is QDX-0001.");
  EXPECT_EQ(toasts, (std::vector<std::string>{"Report sent"}));

  section->banner()->actionButton()->click();
  EXPECT_EQ(QApplication::clipboard()->text(), "QDX-0001");
  EXPECT_EQ(toasts.back(), "Reference copied");
}

TEST_F(ReportProblemSectionTest, CaptionsFollowTheAccountAndTheNetworkAndLogsChangeTheIncludedText) {
  online.set(false);
  QCoreApplication::processEvents();
  EXPECT_TRUE(section->footerCaption()->isVisible());
  EXPECT_EQ(section->footerCaption()->text(), "You\u2019re offline.");
  signedIn.set(false);
  EXPECT_EQ(section->footerCaption()->text(), "Sign in to send a report.");

  section->included()->setExpanded(true);
  section->included()->header()->click();  // closes
  section->included()->header()->click();  // opens, building the caption
  ASSERT_NE(section->includedCaption(), nullptr);
  EXPECT_TRUE(section->includedCaption()->text().contains("log from this computer"));
  section->logsSwitch()->click();
  EXPECT_EQ(section->includedCaption()->text(),
            "Your description, your Quendix and Linux versions, and your computer model.");
}

}  // namespace
}  // namespace quendix::settings
