#include <gtest/gtest.h>

#include <QAccessible>
#include <QHBoxLayout>
#include <QWidget>
#include <optional>
#include <vector>

#include "design/widgets/AppIcon.h"
#include "design/widgets/FocusRing.h"
#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Wells.h"
#include "support/qt/QtProbes.h"

namespace quendix::design {
namespace {

using test::near;
using test::renderTransparent;

TEST(HUDKbdTest, SingleCharacterIsSquareLongerNameWidensKeepingTheHeight) {
  HUDKbd single(QStringLiteral("K"), false);
  EXPECT_EQ(single.sizeHint(), QSize(20, 20));
  HUDKbd name(QStringLiteral("Space"), false);
  const double textWidth = QFontMetricsF(designFont(11, Theme::FontWeight::medium))
                               .horizontalAdvance(QStringLiteral("Space"));
  EXPECT_EQ(name.sizeHint().height(), 20);
  EXPECT_EQ(name.sizeHint().width(), static_cast<int>(std::ceil(textWidth + 10)));
  EXPECT_GT(name.sizeHint().width(), 20);
}

TEST(HUDKbdTest, PlateIsKbdColourInsideTheRoundedCorner) {
  HUDKbd cap(QStringLiteral("Ctrl"), false);
  setHUDPalette(&cap, HUDPalette::dark());
  cap.resize(cap.sizeHint());
  const QImage image = renderTransparent(cap);
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  EXPECT_TRUE(near(image.pixelColor(3, 10), toQColor(HUDPalette::dark().kbd)));
}

TEST(HUDCaptionTest, LongCaptionWrapsAndGrowsInsteadOfBeingCut) {
  HUDCaption caption(QStringLiteral(
      "Recordings are kept on this computer until they have been uploaded in full."));
  const int oneLine = caption.heightForWidth(2000);
  EXPECT_EQ(caption.lineCount(2000), 1);
  const int lines = caption.lineCount(120);
  EXPECT_GE(lines, 3);
  // Each further line adds the font's line and 1.6 px of spacing.
  const double line = QFontMetricsF(caption.font()).height();
  EXPECT_NEAR(caption.heightForWidth(120), std::ceil(lines * line + (lines - 1) * 1.6), 1);
  EXPECT_GT(caption.heightForWidth(120), oneLine);
  EXPECT_EQ(caption.sizeHint().height(), oneLine);
}

TEST(HUDCaptionTest, WithoutColourFollowsMutedOfThePaletteWithColourKeepsIt) {
  HUDCaption plain(QStringLiteral("Hint"));
  HUDCaption coloured(QStringLiteral("Error"), HUDPalette::light().danger);
  for (const HUDPalette* hud : {&HUDPalette::dark(), &HUDPalette::lightIncreasedContrast()}) {
    setHUDPalette(&plain, *hud);
    setHUDPalette(&coloured, *hud);
    EXPECT_EQ(plain.textColor(), toQColor(hud->muted));
    EXPECT_EQ(coloured.textColor(), toQColor(HUDPalette::light().danger));
  }
}

TEST(HUDSectionLabelTest, IsSpokenAsAHeadingWhileDecorationHasNoName) {
  QWidget host;
  auto* label = new HUDSectionLabel(QStringLiteral("Recording"), &host);
  auto* well = new HUDWell(HUDIcon::mic, {}, &host);
  QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(label);
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->role(), QAccessible::Heading);
  EXPECT_EQ(heading->text(QAccessible::Name), "Recording");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(well)->text(QAccessible::Name), "");
  EXPECT_EQ(well->sizeHint(), QSize(28, 28));
}

TEST(DecorationTest, PiecesAreLeftOutOfWhatAssistiveTechnologyReads) {
  QWidget host;
  auto* control = new QWidget(&host);
  const std::vector<QWidget*> pieces = {
      new HUDGlyph(HUDIcon::mic, 16, 1.5, &host),
      new QuendixMark(24, &host),
      new HUDKbd(QStringLiteral("K"), false, &host),
      new HUDHDivider(&host),
      new HUDVDivider(12, 0, 0, &host),
      new HUDWell(HUDIcon::mic, {}, &host),
      new HUDSpinner(14, 2, std::nullopt, 0.2, &host),
      new DSSkeleton(40.0, 12, 4, std::nullopt, &host),
      new HUDAppIcon(QImage(), QStringLiteral("Mail"), 24, 6, &host),
      FocusRing::hud(control, 6),
  };
  // On screen, so that only being left out makes a piece invisible.
  host.show();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(pieces[i]);
    ASSERT_NE(spoken, nullptr) << "piece " << i;
    EXPECT_TRUE(spoken->state().invisible) << "piece " << i;
    EXPECT_EQ(spoken->text(QAccessible::Name), "") << "piece " << i;
  }
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(control)->state().invisible);
}

TEST(HUDVDividerTest, LineSitsAfterItsLeadingSpace) {
  HUDVDivider divider(12, 4, 6);
  EXPECT_EQ(divider.size(), QSize(11, 12));
  const QImage image = renderTransparent(divider);
  EXPECT_EQ(image.pixelColor(3, 6).alpha(), 0);
  EXPECT_TRUE(near(image.pixelColor(4, 6), toQColor(HUDPalette::light().hair)));
  EXPECT_EQ(image.pixelColor(5, 6).alpha(), 0);
  EXPECT_EQ(HUDVDivider(12, 0, 0).width(), 1);
}

}  // namespace
}  // namespace quendix::design
