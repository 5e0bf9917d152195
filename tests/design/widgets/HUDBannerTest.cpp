#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "HUDProbes.h"
#include "support/qt/QtProbes.h"
#include "design/widgets/FieldChrome.h"
#include "design/widgets/HUDBanner.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/IconButtons.h"
#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {

using test::composite;
using test::near;
using test::renderTransparent;

// A content of a given height.
class Block final : public QWidget {
 public:
  explicit Block(int height) : height_(height) {}
  QSize sizeHint() const override { return {60, height_}; }

 private:
  int height_;
};

}  // namespace

TEST(HUDFieldChromeWidgetTest, HeightAndBorderByState) {
  QWidget window;
  window.resize(300, 100);
  test::paintWhite(window);
  auto* free = new HUDFieldChrome(new Block(18), std::nullopt, &window);
  auto* fixed = new HUDFieldChrome(new Block(18), 30, &window);
  EXPECT_EQ(free->sizeHint().height(), 18);
  EXPECT_EQ(fixed->sizeHint().height(), 30);
  EXPECT_EQ(free->sizeHint().width(), 80) << "10 px each side of the content";

  fixed->setGeometry(10, 10, 200, 30);
  window.show();
  EXPECT_EQ(fixed->content()->geometry(), QRect(10, 6, 180, 18)) << "centred";

  const HUDPalette& hud = HUDPalette::light();
  const QColor plate = composite(toQColor(hud.field), Qt::white);
  fixed->setInvalid(true);
  fixed->setFocused(true);
  QImage image = renderTransparent(window);
  EXPECT_TRUE(near(image.pixelColor(11, 25), composite(toQColor(hud.danger), plate)));
  EXPECT_TRUE(near(image.pixelColor(12, 25), plate)) << "two pixels wide, inside the plate";
  fixed->setInvalid(false);
  fixed->setHovering(true);
  image = renderTransparent(window);
  EXPECT_TRUE(near(image.pixelColor(11, 25), composite(toQColor(hud.focusRing), plate)));
  fixed->setFocused(false);
  image = renderTransparent(window);
  EXPECT_TRUE(near(image.pixelColor(10, 25), composite(toQColor(hud.faint), plate)));
  EXPECT_TRUE(near(image.pixelColor(11, 25), plate)) << "one pixel wide";
}

TEST(HUDBannerWidgetTest, ActionNeedsTitleAndClosureAndDismissSitsInTheCorner) {
  QWidget window;
  window.resize(400, 300);
  int dismissed = 0;
  auto* plain = new HUDBanner({.kind = BannerKind::info, .title = "Saved"}, &window);
  auto* half = new HUDBanner(
      {.kind = BannerKind::warning, .title = "Low disk", .actionTitle = "Free up"}, &window);
  auto* full = new HUDBanner({.kind = BannerKind::error,
                              .title = "Upload failed",
                              .message = "The service did not answer.",
                              .actionTitle = "Try again",
                              .action = [] {},
                              .onDismiss = [&] { ++dismissed; }},
                             &window);
  plain->setGeometry(0, 0, 360, plain->heightForWidth(360));
  half->setGeometry(0, 80, 360, half->heightForWidth(360));
  full->setGeometry(0, 160, 360, full->heightForWidth(360));
  window.show();

  EXPECT_EQ(plain->actionButton(), nullptr);
  EXPECT_EQ(plain->dismissButton(), nullptr);
  EXPECT_EQ(half->actionButton(), nullptr) << "a title without an action";
  ASSERT_NE(full->actionButton(), nullptr);
  EXPECT_EQ(full->actionButton()->style().kind, HUDButtonStyle::Kind::outline);
  EXPECT_EQ(full->actionButton()->x(), full->titleLabel()->x()) << "lined up with the title";
  EXPECT_EQ(full->titleLabel()->accessibleName(), "Error: Upload failed");

  HUDIconButton* close = full->dismissButton();
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->toolTip(), "Dismiss");
  EXPECT_EQ(close->accessibleName(), "Dismiss");
  EXPECT_EQ(close->geometry(), QRect(360 - 8 - 24, 8, 24, 24));
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_EQ(dismissed, 1);
  EXPECT_TRUE(full->isVisible()) << "the caller decides whether it goes";
}

TEST(HUDBannerWidgetTest, LongTextsWrapAndMakeTheBannerTaller) {
  HUDBanner banner({.kind = BannerKind::success,
                    .title = "Your recording was uploaded and its link was copied",
                    .message = "Anyone with the link can watch it; you can change who sees it "
                               "from the recording's page at any time."});
  const int wide = banner.heightForWidth(900);
  const int narrow = banner.heightForWidth(220);
  EXPECT_GT(narrow, wide);
  banner.resize(220, narrow);
  banner.show();
  const QLabel* title = banner.titleLabel();
  EXPECT_GE(title->height(), title->heightForWidth(title->width())) << "nothing is cut off";
  EXPECT_GE(banner.messageView()->height(),
            banner.messageView()->heightForWidth(banner.messageView()->width()));
}

}  // namespace quendix::design
