#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MainLoop.h"
#include "platform/system_info/fake/RecordingUrlOpener.h"
#include "shell/Alert.h"
#include "shell/ShellConfirm.h"
#include "shell/widgets/QtAlertPresenter.h"

namespace quendix {
namespace {

AlertRequest request(std::vector<std::string> buttons, std::optional<int> cancel = 0) {
  AlertRequest r;
  r.title = "Quit Quendix?";
  r.message = "An upload is still running.";
  r.buttons = std::move(buttons);
  r.cancelButton = cancel;
  return r;
}

QMessageBox* openBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  return nullptr;
}

QAbstractButton* buttonTitled(QMessageBox* box, const QString& title) {
  for (QAbstractButton* b : box->buttons())
    if (b->text() == title) return b;
  return nullptr;
}

// Acts on the modal box once its loop runs, as a person would.
void whenShown(std::function<void(QMessageBox*)> act) {
  QTimer::singleShot(0, [act = std::move(act)] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    act(box);
  });
}

class QtAlertPresenterTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(w)) w->deleteLater();
    QCoreApplication::processEvents();
  }
  QtAlertPresenter presenter;
};

TEST_F(QtAlertPresenterTest, ModalButtonsKeepTheirOrderAndAnswerTheirIndex) {
  struct Case {
    const char* name;
    std::function<void(QMessageBox*)> act;
    int response;
  };
  const Case cases[] = {
      {"second clicked", [](QMessageBox* b) { buttonTitled(b, "Keep")->click(); }, 1001},
      {"third clicked", [](QMessageBox* b) { buttonTitled(b, "Cancel")->click(); }, 1002},
      {"Return", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, 1000},
      {"Escape", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, 1002},
      {"closed", [](QMessageBox* b) { b->close(); }, 1002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> order;
    whenShown([&](QMessageBox* box) {
      for (const char* t : {"Sign in", "Keep", "Cancel"})
        order.push_back(buttonTitled(box, t)->mapTo(box, QPoint()).x());
      c.act(box);
    });
    EXPECT_EQ(presenter.runModal(request({"Sign in", "Keep", "Cancel"}, 2)), c.response);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_LT(order[0], order[1]);
    EXPECT_LT(order[1], order[2]);
  }
}

TEST_F(QtAlertPresenterTest, ModalWithoutACancelButtonEndsStoppedWhenEscaped) {
  whenShown([](QMessageBox* box) {
    QTest::keyClick(box, Qt::Key_Escape);
    box->reject();
  });
  EXPECT_EQ(presenter.runModal(request({"A", "B"}, std::nullopt)), kAlertStoppedResponse);

  // Alert with no buttons: one "OK", which Escape chooses.
  MainLoop loop;
  Alert alert(presenter);
  whenShown([](QMessageBox* box) {
    EXPECT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().front()->text(), "OK");
    QTest::keyClick(box, Qt::Key_Escape);
  });
  EXPECT_EQ(alert.show("Done", "", AlertStyle::informational, {}), 1000);
}

TEST_F(QtAlertPresenterTest, ASheetIsWindowModalOnAVisibleWindow) {
  QWidget settings;
  settings.setWindowTitle("Settings");
  const AlertWindow window = QtAlertPresenter::handle(&settings);
  EXPECT_FALSE(presenter.isWindowVisible(window));
  EXPECT_FALSE(presenter.isWindowVisible(nullptr));
  settings.show();
  EXPECT_TRUE(presenter.isWindowVisible(window));

  std::vector<int> responses;
  AlertRequest r = request({"Cancel", "Sign out"});
  r.destructiveButton = 1;
  presenter.beginSheet(r, window, [&](int response) { responses.push_back(response); });
  QMessageBox* sheet = nullptr;
  for (auto* child : settings.findChildren<QMessageBox*>()) sheet = child;
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_TRUE(buttonTitled(sheet, "Sign out")->property("destructive").toBool());
  EXPECT_TRUE(responses.empty());  // nothing blocks, nothing answered yet
  buttonTitled(sheet, "Sign out")->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(responses, std::vector<int>{1001});
}

TEST_F(QtAlertPresenterTest, TheQuestionStaysOnTopOneAtATimeAndReturnIsTheSafeAnswer) {
  MainLoop loop;
  design::RecordingAnnouncer announcer;
  ShellConfirm confirm(presenter, announcer, std::make_shared<RecordingUrlOpener>(),
                       {[] {}, [] {}});
  int quits = 0;
  int others = 0;
  confirm.ask("Quit Quendix?", "An upload is running.", "Keep Open", "Quit", [&] { ++quits; });
  confirm.ask("Something else?", "…", "No", "Yes", [&] { ++others; });

  QMessageBox* box = presenter.question();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->windowModality(), Qt::NonModal);
  EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
  int shown = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++shown;
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(openBox(), box);

  QTest::keyClick(box, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(quits, 0);
  EXPECT_FALSE(confirm.isAsking());

  // Closing the window is the safe answer too; the action button runs it.
  confirm.ask("Quit Quendix?", "…", "Keep Open", "Quit", [&] { ++quits; });
  presenter.question()->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(quits, 0);
  confirm.ask("Quit Quendix?", "…", "Keep Open", "Quit", [&] { ++quits; });
  buttonTitled(presenter.question(), "Quit")->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(others, 0);
}

TEST_F(QtAlertPresenterTest, TheQuestionIsWideEnoughForItsWholeTitleInTheTitleBar) {
  MainLoop loop;
  design::RecordingAnnouncer announcer;
  ShellConfirm confirm(presenter, announcer, std::make_shared<RecordingUrlOpener>(),
                       {[] {}, [] {}});
  confirm.ask("Your recording is still uploading.", "Quit anyway?", "Keep Open", "Quit", [] {});
  QMessageBox* box = presenter.question();
  ASSERT_NE(box, nullptr);
  QCoreApplication::processEvents();
  const int title = QFontMetrics(QApplication::font()).horizontalAdvance(box->windowTitle());
  // The title bar's buttons and margins take about 150 px beside it.
  EXPECT_GE(box->width(), title + 150) << box->width() << " for a title of " << title;
  box->close();
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace quendix
