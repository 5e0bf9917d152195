#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>

#include "support/qt/QtProbes.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/InfoButton.h"
#include "design/widgets/Painting.h"
#include "design/widgets/SettingsRows.h"
#include "design/widgets/Switch.h"
#include "design/widgets/Wells.h"

namespace quendix::design {
namespace {

using test::near;
using test::renderTransparent;

void layOut(QWidget& widget, int width) {
  widget.window()->show();
  widget.resize(width, widget.heightForWidth(width) > 0 ? widget.heightForWidth(width)
                                                        : widget.sizeHint().height());
  QApplication::processEvents();
  widget.resize(width, widget.heightForWidth(width) > 0 ? widget.heightForWidth(width)
                                                        : widget.sizeHint().height());
  QApplication::processEvents();
}

HUDSettingsRow* plainRow(const QString& title) {
  return new HUDSettingsRow({.title = title}, nullptr, new QWidget());
}

TEST(HUDSettingsSectionTest, OnlyRowsAfterTheFirstShowTheirTopLine) {
  HUDSettingsSection section(std::nullopt, std::nullopt);
  setHUDPalette(&section, HUDPalette::dark());
  section.addRow(plainRow("Countdown"));
  auto* second = plainRow("Sound");
  section.addRow(second);
  layOut(section, 400);
  // No heading or footer: the card alone.
  EXPECT_EQ(section.card()->geometry().top(), 0);
  EXPECT_EQ(section.card()->height(), section.height());
  EXPECT_EQ(section.card()->height(), 52 + 52 - 1);

  const QImage image = renderTransparent(section);
  const HUDPalette& hud = HUDPalette::dark();
  EXPECT_TRUE(near(image.pixelColor(200, 1), toQColor(hud.panel2)));
  EXPECT_TRUE(near(image.pixelColor(200, 0), toQColor(hud.border)));
  const int line = second->mapTo(&section, QPoint(0, 0)).y();
  EXPECT_EQ(line, 51);
  // Across the full card width, right up to the border.
  for (int x : {1, 200, 398}) EXPECT_TRUE(near(image.pixelColor(x, line), toQColor(hud.hair))) << x;
  EXPECT_TRUE(near(image.pixelColor(200, line + 1), toQColor(hud.panel2)));
  // The card's corners are cut.
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

TEST(HUDSettingsSectionTest, HeadingAndFooterStand8FromTheCard) {
  HUDSettingsSection section("Recording", "Applies to new recordings.");
  section.addRow(plainRow("Countdown"));
  layOut(section, 400);
  ASSERT_NE(section.heading(), nullptr);
  ASSERT_NE(section.footer(), nullptr);
  EXPECT_EQ(section.card()->y(), section.heading()->geometry().bottom() + 1 + 8);
  EXPECT_EQ(section.footer()->y(), section.card()->geometry().bottom() + 1 + 8);
  EXPECT_EQ(section.heading()->contentsMargins().left(), 2);
}

TEST(HUDSettingsRowTest, RowOutsideASectionShowsItsTopLineAndIsAtLeast52High) {
  QWidget host;
  setHUDPalette(&host, HUDPalette::light());
  auto* row = new HUDSettingsRow({.title = "Countdown"}, nullptr, new QWidget(), &host);
  row->accessory()->setFixedSize(34, 24);
  layOut(*row, 360);
  EXPECT_EQ(row->height(), 52);
  // The accessory is centred in the row.
  EXPECT_EQ(row->accessory()->geometry(), QRect(360 - 12 - 34, 14, 34, 24));
  EXPECT_EQ(row->infoButton(), nullptr);
  const QImage image = renderTransparent(*row);
  EXPECT_TRUE(near(image.pixelColor(180, 0), toQColor(HUDPalette::light().hair)));
}

TEST(HUDSettingsRowTest, LongSubtitleWrapsWhileALongTitleSendsTheAccessoryUnder) {
  const QString longText =
      "Keeps the recording going while the computer is locked or the screen saver is on";
  auto makeAccessory = [] {
    auto* a = new QWidget();
    a->setFixedSize(60, 24);
    return a;
  };

  HUDSettingsRow subtitled({.title = "Lock", .subtitle = longText}, new HUDWell(HUDIcon::lock),
                           makeAccessory());
  layOut(subtitled, 360);
  EXPECT_FALSE(subtitled.isStacked());
  EXPECT_GT(subtitled.subtitleText()->lineCount(subtitled.subtitleText()->width()), 1);
  EXPECT_GT(subtitled.height(), 52);

  for (bool withLeading : {true, false}) {
    HUDSettingsRow titled({.title = longText}, withLeading ? new HUDWell(HUDIcon::lock) : nullptr,
                          makeAccessory());
    layOut(titled, 360);
    EXPECT_TRUE(titled.isStacked());
    EXPECT_EQ(titled.accessory()->x(), 12 + (withLeading ? 38 : 0));
    EXPECT_GT(titled.accessory()->y(), titled.titleText()->mapTo(&titled, QPoint(0, 0)).y());
  }
}

TEST(HUDSettingsRowTest, SubtitleColourRecoloursOnlyTheSubtitle) {
  QWidget host;
  setHUDPalette(&host, HUDPalette::light());
  auto* row = new HUDSettingsRow({.title = "Microphone",
                                  .subtitle = "Not allowed",
                                  .subtitleColor = HUDPalette::light().danger,
                                  .info = "Picks the microphone."},
                                 nullptr, new QWidget(), &host);
  EXPECT_EQ(row->subtitleText()->textColor(), toQColor(HUDPalette::light().danger));
  EXPECT_EQ(row->titleText()->textColor(), toQColor(HUDPalette::light().fg));
  ASSERT_NE(row->infoButton(), nullptr);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(row->infoButton())->text(QAccessible::Name),
            "About Microphone");
}

TEST(HUDSwitchRowTest, SwitchIsSpokenByTheRowsTitleAndWritesThrough) {
  std::optional<bool> written;
  HUDSwitchRow row("Show countdown", std::nullopt, std::nullopt, HUDIcon::clock, false,
                   [&](bool on) { written = on; });
  EXPECT_EQ(QAccessible::queryAccessibleInterface(row.toggle())->text(QAccessible::Name),
            "Show countdown");
  row.toggle()->setReduceMotion(true);
  row.toggle()->click();
  EXPECT_EQ(written, true);
  EXPECT_EQ(row.row()->leading()->sizeHint(), QSize(28, 28));
}

}  // namespace
}  // namespace quendix::design
