#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

#include "design/FieldChrome.h"
#include "design/HUDPalette.h"
#include "design/widgets/FieldChrome.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"
#include "foundation/MainLoop.h"
#include "settings/widgets/ShellTextArea.h"

namespace quendix::settings {
namespace {

class ShellTextAreaTest : public ::testing::Test {
 protected:
  ShellTextAreaTest() {
    auto* column = new QVBoxLayout(&window);
    before = new QLineEdit(&window);
    area = new ShellTextArea("What happened?", QString("What you did"), &window);
    area->setFixedHeight(96);
    after = new QLineEdit(&window);
    column->addWidget(before);
    column->addWidget(area);
    column->addWidget(after);
    area->setTextChanged([this](const QString& text) { typed.push_back(text); });
    window.resize(400, 200);
    window.show();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
  }
  // The colour of the frame's 2 px border on the left, half way down.
  QColor borderColour() {
    const QImage image = area->chrome()->grab().toImage();
    return image.pixelColor(1, image.height() / 2);
  }

  MainLoop loop;
  QWidget window;
  QLineEdit* before;
  ShellTextArea* area;
  QLineEdit* after;
  std::vector<QString> typed;
};

TEST_F(ShellTextAreaTest, PromptShowsOnlyWhileEmptyAndOutsideChangesReachTheField) {
  EXPECT_TRUE(area->promptShown());
  EXPECT_EQ(area->editor()->accessibleName(), "What happened?");
  EXPECT_TRUE(area->promptLabel()->accessibleName().isEmpty());
  area->editor()->setFocus();
  QTest::keyClick(area->editor(), Qt::Key_Space);
  EXPECT_FALSE(area->promptShown());  // one blank hides it
  EXPECT_EQ(typed, (std::vector<QString>{" "}));

  // Styled text pastes as plain text in the field's colour.
  auto* mime = new QMimeData;  // the clipboard takes it over
  mime->setHtml("<b style='color:red'>bold</b>");
  mime->setText("bold");
  QApplication::clipboard()->setMimeData(mime);
  area->editor()->paste();
  EXPECT_EQ(area->text(), " bold");
  EXPECT_EQ(typed.back(), " bold");

  const auto count = typed.size();
  area->setText("");  // the form clears it after a send
  EXPECT_EQ(area->text(), "");
  EXPECT_TRUE(area->promptShown());
  EXPECT_EQ(typed.size(), count);  // not an edit of the user's
}

TEST_F(ShellTextAreaTest, TabMovesFocusAndTheFrameFollowsOneTurnLater) {
  const QColor atRest = borderColour();
  area->setInvalid(true);
  const QColor invalid = borderColour();
  area->setInvalid(false);
  area->editor()->setFocus();
  QCoreApplication::processEvents();
  EXPECT_TRUE(area->editor()->hasFocus());
  EXPECT_FALSE(area->isFocused());  // not inside the focus change
  loop.runPending();
  EXPECT_TRUE(area->isFocused());
  const QColor focused = borderColour();
  EXPECT_NE(focused, atRest);
  EXPECT_NE(focused, invalid);

  QTest::keyClick(area->editor(), Qt::Key_Tab);
  EXPECT_TRUE(after->hasFocus());
  QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(area->editor()->hasFocus());
  QTest::keyClick(area->editor(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(before->hasFocus());
  EXPECT_EQ(area->text(), "");  // no tab was typed
  loop.runPending();
  EXPECT_FALSE(area->isFocused());

  // Invalid wins over focused.
  area->editor()->setFocus();
  loop.runPending();
  EXPECT_EQ(borderColour(), focused);
  area->setInvalid(true);
  EXPECT_EQ(borderColour(), invalid);
}

TEST_F(ShellTextAreaTest, APaletteChangeRecoloursTheText) {
  design::HUDPalette changed = design::hudPaletteOf(area);
  changed.fg = design::Color{40, 150, 30, 1.0f};
  design::setHUDPalette(&window, changed);
  QCoreApplication::processEvents();
  EXPECT_EQ(area->editor()->palette().color(QPalette::Text), design::toQColor(changed.fg));
}

}  // namespace
}  // namespace quendix::settings
