#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/HUDProbes.h"
#include "design/widgets/NoteBox.h"
#include "design/widgets/Painting.h"
#include "support/qt/QtProbes.h"
#include "design/widgets/Wells.h"
#include "launcher/widgets/LauncherBanner.h"
#include "launcher/widgets/LauncherHiddenKeys.h"
#include "launcher/widgets/LauncherRows.h"
#include "launcher/widgets/LauncherSignedOutBody.h"
#include "launcher/widgets/LauncherText.h"
#include "launcher/widgets/LauncherTextLink.h"
#include "launcher/widgets/LauncherWidgetsTestSupport.h"
#include "launcher/widgets/SourceTiles.h"

namespace quendix::launcher {
namespace {

using design::BannerKind;
using design::HUDPalette;

TEST(LauncherAccessRowTest, LongNoteLeavesTheAllowLinkInPlace) {
  QWidget panel;
  panel.resize(332, 42);
  auto* layout = new QVBoxLayout(&panel);
  layout->setContentsMargins(0, 0, 0, 0);
  int presses = 0;
  auto* row = new LauncherAccessRow(
      design::HUDIcon::micOff, QStringLiteral("Microphone"),
      QStringLiteral("Can’t reach PulseAudio, and this note goes on far beyond the row"),
      QStringLiteral("Check again"), [&] { ++presses; }, &panel);
  layout->addWidget(row);
  panel.show();

  EXPECT_EQ(row->height(), 42);
  const QRect link = row->allowLink()->geometry();
  EXPECT_EQ(link.right(), row->width() - 1 - 8) << "8 px before the trailing edge";
  EXPECT_GE(link.height(), 24);
  EXPECT_LE(row->accessOffText()->geometry().right(), link.left() - 10);
  EXPECT_TRUE(row->accessOffText()->shownText().endsWith(QChar(0x2026)));
  EXPECT_EQ(row->allowLink()->text(), QStringLiteral("Check again"));
  EXPECT_EQ(row->allowLink()->textColor(), design::toQColor(HUDPalette::light().link));

  row->allowLink()->click();
  row->allowLink()->click();
  EXPECT_EQ(presses, 2) << "every press asks again";
}

TEST(LauncherStaticRowTest, SpokenAsOneElement) {
  LauncherStaticRow row(design::HUDIcon::speaker, QStringLiteral("iPad sound"),
                        QStringLiteral("Recorded from the device"));
  EXPECT_EQ(row.accessibleName(), QStringLiteral("iPad sound, Recorded from the device"));
  for (auto* text : test::widgetsOf<LauncherText>(&row))
    EXPECT_TRUE(text->accessibleName().isEmpty());
  EXPECT_EQ(row.height(), 42);
}

TEST(LauncherSignedOutBodyTest, FullWidthDefaultButton) {
  QWidget panel;
  panel.setFixedWidth(360);
  auto* layout = new QVBoxLayout(&panel);
  layout->setContentsMargins(0, 0, 0, 0);
  int signIns = 0;
  auto* body = new LauncherSignedOutBody([&] { ++signIns; }, &panel);
  layout->addWidget(body);
  test::showActive(panel);

  EXPECT_EQ(body->signInButton()->width(), 360 - 2 * 22);
  EXPECT_EQ(body->signInButton()->height(), 32);
  test::press(panel, Qt::Key_Return);
  EXPECT_EQ(signIns, 1) << "Return signs in without a click";
  body->signInButton()->click();
  EXPECT_EQ(signIns, 2);
}

TEST(LauncherHiddenCloseButtonTest, EscapeClosesWhileShownOnly) {
  QWidget panel;
  panel.resize(200, 100);
  int closes = 0;
  auto* keys = makeHiddenCloseButton([&] { ++closes; }, &panel);
  test::showActive(panel);
  EXPECT_EQ(keys->size(), QSize(0, 0));
  EXPECT_TRUE(keys->accessibleName().isEmpty());
  test::press(panel, Qt::Key_Escape);
  EXPECT_EQ(closes, 1);
  keys->hide();
  test::press(panel, Qt::Key_Escape);
  EXPECT_EQ(closes, 1) << "a page that is not shown keeps its keys to itself";
}

TEST(LauncherBannerTest, LayoutByContent) {
  std::vector<std::string> ids;
  const auto record = [&](const std::string& id) { ids.push_back(id); };
  QWidget panel;
  panel.setFixedWidth(332);
  auto* layout = new QVBoxLayout(&panel);
  auto* plain =
      new LauncherBanner({"offline", BannerKind::info, "You’re offline", {}, {}}, record, &panel);
  auto* permission = new LauncherBanner(
      {"permission.screen", BannerKind::warning, "Screen Recording is off",
       "Quendix needs it to record your screen, and this message wraps onto more lines.",
       "Check again"},
      record, &panel);
  layout->addWidget(plain);
  layout->addWidget(permission);
  layout->addStretch();
  panel.show();

  EXPECT_EQ(plain->messageText(), nullptr);
  EXPECT_EQ(plain->actionButton(), nullptr);
  EXPECT_EQ(plain->titleText()->lineCount(plain->titleText()->width()), 1);
  EXPECT_EQ(plain->heightForWidth(332), 12 + 1 + 18 + 12) << "one line: the icon and the title";

  EXPECT_EQ(permission->box()->tone(), design::HUDNoteTone::warn);
  const auto* message = permission->messageText();
  EXPECT_GE(message->lineCount(message->width()), 2);
  EXPECT_EQ(message->height(), message->heightForWidth(message->width()))
      << "the message wraps and keeps its full height";
  const QPoint buttonAt = permission->actionButton()->mapTo(permission, QPoint(0, 0));
  const QPoint titleAt = permission->titleText()->mapTo(permission, QPoint(0, 0));
  EXPECT_EQ(buttonAt.x(), titleAt.x()) << "the button lines up under the title";
  permission->actionButton()->click();
  EXPECT_EQ(ids, std::vector<std::string>{"permission.screen"}) << "the id, never the title";
}

TEST(SourceTileTest, FillByStateAndHoverOnlyWhenOff) {
  QWidget row;
  row.resize(300, 62);
  int presses = 0;
  auto* on = new SourceTile(
      CaptureMode::window, true, 1, [&] { ++presses; }, &row);
  auto* off = new SourceTile(
      CaptureMode::area, false, 2, [&] { ++presses; }, &row);
  on->setGeometry(0, 0, 80, 62);
  off->setGeometry(90, 0, 80, 62);
  row.show();
  const HUDPalette& hud = HUDPalette::light();
  EXPECT_EQ(on->plateColor(), design::toQColor(hud.selBg));
  EXPECT_EQ(off->plateColor(), design::toQColor(hud.control));
  test::pointerEnters(*off);
  test::pointerEnters(*on);
  EXPECT_EQ(off->plateColor(), design::toQColor(hud.hover));
  EXPECT_EQ(on->plateColor(), design::toQColor(hud.selBg)) << "hover leaves the chosen tile";
  test::pointerLeaves(*off);
  EXPECT_EQ(off->plateColor(), design::toQColor(hud.control));

  const QImage image = test::renderTransparent(row);
  EXPECT_TRUE(test::near(image.pixelColor(40, 31), design::toQColor(hud.selBg)));
  EXPECT_TRUE(test::near(image.pixelColor(130, 31), design::toQColor(hud.control)));
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the rounded corner stays clear";
  EXPECT_EQ(on->toolTip(), QStringLiteral("Window (Ctrl+2)"));
}

}  // namespace
}  // namespace quendix::launcher
