#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextLayout>
#include <chrono>
#include <cmath>

#include "design/widgets/Buttons.h"
#include "design/widgets/Cards.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Toasts.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "support/qt/QtProbes.h"

namespace quendix::design {
namespace {

using test::near;
using test::renderTransparent;
using namespace std::chrono_literals;

TEST(DSBannerTest, ActionOnlyWithTitleAndClosureDismissOnlyWithHandler) {
  struct Case {
    bool actionTitle, action, onDismiss, compact;
  };
  for (const auto& c : {Case{true, true, false, false}, Case{true, false, true, false},
                        Case{false, true, false, true}, Case{true, true, true, true}}) {
    DSBanner banner(
        {.kind = BannerKind::warning,
         .title = "Low disk space",
         .actionTitle = c.actionTitle ? std::optional<QString>("Free up") : std::nullopt,
         .action = c.action ? std::function<void()>([] {}) : nullptr,
         .onDismiss = c.onDismiss ? std::function<void()>([] {}) : nullptr,
         .compact = c.compact});
    EXPECT_EQ(banner.actionButton() != nullptr, c.actionTitle && c.action);
    EXPECT_EQ(banner.dismissButton() != nullptr, c.onDismiss);
    if (banner.dismissButton()) {
      EXPECT_EQ(banner.dismissButton()->accessibleName(), "Dismiss");
    }
    EXPECT_EQ(banner.titleLabel()->accessibleName(), "Warning: Low disk space");
  }
}

TEST(DSBannerTest, DismissButtonSitsInTheCornerOverTheInset) {
  for (bool compact : {false, true}) {
    DSBanner banner(
        {.kind = BannerKind::info, .title = "Signed out", .onDismiss = [] {}, .compact = compact});
    banner.resize(300, banner.sizeHint().height());
    banner.show();
    const int inset = compact ? 10 : 12;
    EXPECT_EQ(banner.dismissButton()->geometry(), QRect(300 - inset + 6 - 32, inset - 6, 32, 32))
        << compact;
  }
}

TEST(DSBannerTest, ErrorBannerIsFilledWithTheSoftDestructiveColour) {
  DSBanner banner({.kind = BannerKind::error, .title = "Upload failed"});
  banner.resize(300, banner.sizeHint().height());
  EXPECT_TRUE(near(renderTransparent(banner).pixelColor(150, banner.height() - 3),
                   toQColor(Theme::color(Theme::ColorToken::destructiveSoft, ColorScheme::light))));
}

TEST(DSCardTest, ChildrenSpanTheCardInsideItsPadding) {
  DSCard card(16);
  auto* header = new DSCardHeader("Account", QString("Signed in as someone with a long address"));
  card.contentLayout()->addWidget(header);
  card.resize(400, 200);
  card.show();
  card.layout()->activate();
  EXPECT_EQ(header->geometry(), QRect(16, 16, 368, header->height()));
  EXPECT_EQ(header->descriptionLabel()->width(), 368);
  DSCardHeader titleOnly("Account", std::nullopt);
  EXPECT_EQ(titleOnly.descriptionLabel(), nullptr);
}

TEST(ColorSchemeTest, AWindowsSchemeReachesEveryComponentInIt) {
  QWidget window;
  window.resize(400, 300);
  auto* card = new DSCard(16, &window);
  card->setGeometry(0, 0, 400, 100);
  auto* header = new DSCardHeader("Account", QString("Signed in"), card);
  card->contentLayout()->addWidget(header);
  auto* button = new DSButton(
      "Later", {.variant = ButtonVariant::secondary}, [] {}, &window);
  button->setGeometry(0, 120, 100, 36);
  window.show();
  auto dark = [](Theme::ColorToken t) { return toQColor(Theme::color(t, ColorScheme::dark)); };
  auto light = [](Theme::ColorToken t) { return toQColor(Theme::color(t, ColorScheme::light)); };
  EXPECT_TRUE(near(renderTransparent(*card).pixelColor(200, 90), light(Theme::ColorToken::card)));

  applyColorScheme(&window, ColorScheme::dark);
  EXPECT_TRUE(near(renderTransparent(*card).pixelColor(200, 90), dark(Theme::ColorToken::card)));
  EXPECT_EQ(header->titleLabel()->palette().color(QPalette::WindowText),
            dark(Theme::ColorToken::foreground));
  EXPECT_TRUE(
      near(renderTransparent(*button).pixelColor(4, 18), dark(Theme::ColorToken::secondary)));

  // A component added later takes the window's scheme too.
  DSBanner banner({.kind = BannerKind::info, .title = "Note"}, &window);
  EXPECT_EQ(banner.titleLabel()->palette().color(QPalette::WindowText),
            dark(Theme::ColorToken::info));
}

TEST(DSAccessoryRowTest, StacksTheAccessoryUnderTheContentWhenBothDoNotFit) {
  QWidget row;
  auto* content = new QLabel("A setting with a fairly long title");
  content->setMinimumWidth(200);
  auto* accessory = new QWidget;
  accessory->setFixedSize(120, 24);
  auto* layout = new DSAccessoryRowLayout(content, accessory, 12, 20, &row);
  row.resize(400, 60);
  row.show();
  layout->activate();
  EXPECT_FALSE(layout->stacked());
  EXPECT_EQ(accessory->geometry().right(), 399);
  EXPECT_EQ(accessory->width(), 120);

  row.resize(300, 80);
  layout->setGeometry(row.rect());
  EXPECT_TRUE(layout->stacked());
  EXPECT_EQ(accessory->x(), 20);
  EXPECT_EQ(accessory->y(), content->geometry().bottom() + 1 + 8);
  EXPECT_EQ(accessory->width(), 120) << "never compressed";
}

class ToastStackTest : public ::testing::Test {
 protected:
  void advance(Clock::Duration step) {
    clock.advance(step);
    loop.runPending();
  }

  MainLoop loop;
  VirtualClock clock;
  ScopedClock scoped{clock};
  RecordingAnnouncer announcer;
  ToastCenter center{announcer};
  QWidget window;
};

TEST_F(ToastStackTest, CardsFollowTheCentreOldestOnTop) {
  window.resize(600, 500);
  ToastStack stack(center, &window);
  stack.setReduceMotion(true);
  window.show();
  center.show(ToastKind::success, "Copied");
  center.show(ToastKind::info, "Saved", "To your library");
  ASSERT_EQ(stack.views().size(), 2u);
  stack.layout()->activate();
  EXPECT_LT(stack.views()[0]->y(), stack.views()[1]->y());
  EXPECT_EQ(stack.views()[0]->width(), ToastView::kCardWidth);
  EXPECT_EQ(stack.views()[1]->geometry().bottom(), window.height() - 16 - 1);
  EXPECT_EQ(stack.views()[1]->y() - stack.views()[0]->geometry().bottom() - 1, 8);
  EXPECT_EQ(stack.childAt(5, 5), nullptr);
  EXPECT_FALSE(stack.mask().contains(QPoint(5, 5)))
      << "the window around the cards stays clickable";
  center.show(ToastKind::neutral, "Third");
  center.show(ToastKind::neutral, "Fourth");
  ASSERT_EQ(stack.views().size(), 3u);
  EXPECT_EQ(stack.views()[0]->id(), center.toasts()[0].id);
}

TEST_F(ToastStackTest, AtTheTopEdgeTheOldestCardTouchesTheInsetAndNewOnesGoBelow) {
  window.resize(392, 320);
  ToastStack stack(center, &window, ToastStack::Edge::top);
  stack.setReduceMotion(true);
  window.show();
  center.show(ToastKind::success, "Copied");
  stack.layout()->activate();
  ASSERT_EQ(stack.views().size(), 1u);
  EXPECT_EQ(stack.views()[0]->y(), 16);
  EXPECT_EQ(stack.views()[0]->x(), (392 - ToastView::kCardWidth) / 2);
  center.show(ToastKind::info, "Saved");
  stack.layout()->activate();
  ASSERT_EQ(stack.views().size(), 2u);
  EXPECT_EQ(stack.views()[0]->y(), 16) << "the first card stays put";
  EXPECT_EQ(stack.views()[1]->y(), stack.views()[0]->geometry().bottom() + 1 + 8);
}

TEST_F(ToastStackTest, ThePointerRegionIsTheCardsAndIsToldOfEachChange) {
  window.resize(392, 320);
  ToastStack stack(center, &window, ToastStack::Edge::top);
  stack.setReduceMotion(true);
  int changes = 0;
  stack.onPointerRegionChange = [&] { ++changes; };
  window.show();
  EXPECT_TRUE(stack.pointerRegion().isEmpty());
  const ToastId id = center.show(ToastKind::success, "Copied");
  stack.layout()->activate();
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(stack.pointerRegion().contains(stack.views()[0]->geometry().center()));
  EXPECT_FALSE(stack.pointerRegion().contains(QPoint(196, 300)));
  changes = 0;
  center.dismiss(id);
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(stack.pointerRegion().isEmpty());
}

TEST_F(ToastStackTest, ButtonsCloseTheToastAndTheActionRunsOnce) {
  window.resize(600, 500);
  ToastStack stack(center, &window);
  stack.setReduceMotion(true);
  window.show();
  int runs = 0;
  center.show(ToastKind::error, "Upload failed", {}, "Retry", {}, [&] { ++runs; });
  center.show(ToastKind::neutral, "No action title", {}, {}, {}, [&] { ++runs; });
  ASSERT_EQ(stack.views().size(), 2u);
  EXPECT_EQ(stack.views()[1]->actionButton(), nullptr);
  DSButton* action = stack.views()[0]->actionButton();
  ASSERT_NE(action, nullptr);
  action->click();
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(center.toasts().size(), 1u);
  stack.views()[0]->closeButton()->click();
  EXPECT_TRUE(center.toasts().empty());
  EXPECT_EQ(runs, 1);
}

TEST_F(ToastStackTest, CloseButtonDoesNotMakeTheCardTaller) {
  Toast toast{1, ToastKind::neutral, "Saved", std::nullopt, "Undo", [] {}};
  ToastView withClose(
      toast, [] {}, [] {});
  ToastView without(
      toast, [] {}, nullptr);
  withClose.show();
  without.show();
  EXPECT_EQ(without.closeButton(), nullptr);
  EXPECT_EQ(withClose.sizeHint().height(), without.sizeHint().height());
  EXPECT_EQ(withClose.sizeHint().height(), 12 + 32 + 12) << "the action button sets the height";
  withClose.resize(withClose.sizeHint());
  EXPECT_EQ(withClose.closeButton()->geometry().top(), 12 - 6);
  EXPECT_EQ(withClose.closeButton()->geometry().right(), ToastView::kCardWidth - 16 - 1);
}

// The lines `label`'s text takes at the label's width when it may break
// between words and, for a word longer than a line, inside it.
int wrappedHeight(const QLabel& label) {
  QTextLayout layout(label.text(), label.font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  double height = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(label.width());
    height += line.height();
  }
  layout.endLayout();
  return static_cast<int>(std::ceil(height));
}

TEST_F(ToastStackTest, ALongPathIsLaidOutWholeAtTheCardsWidthWithNoSpaceLeftBelow) {
  window.resize(392, 320);
  ToastStack stack(center, &window, ToastStack::Edge::top);
  stack.setReduceMotion(true);
  window.show();
  const std::string folder =
      "/home/someone/.local/share/quendix/recordings/2026-12-18T05-06-52Z-unfinished-upload";
  center.show(ToastKind::error, "No file manager opened the folder", "It\u2019s at " + folder,
              "Copy path", {}, [] {});
  stack.layout()->activate();
  ASSERT_EQ(stack.views().size(), 1u);
  ToastView& card = *stack.views()[0];
  QApplication::processEvents();

  const auto labels = card.findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 2u);
  int lowest = 0;
  for (QLabel* label : labels) {
    SCOPED_TRACE(label->text().toStdString());
    ASSERT_NE(card.actionButton(), nullptr);
    EXPECT_LE(card.actionButton()->x() - (label->geometry().right() + 1), 8 + 12)
        << "the text takes the whole width up to the button";
    EXPECT_GE(label->height(), wrappedHeight(*label)) << "every line shows";
    EXPECT_GE(label->y(), 12);
    lowest = std::max(lowest, label->geometry().bottom() + 1);
  }
  EXPECT_EQ(card.height(), lowest + 12) << "padded 12 below its text, no more";
  EXPECT_GE(card.y() + card.height(), 16 + lowest);
  EXPECT_TRUE(stack.pointerRegion().contains(card.geometry().bottomLeft() + QPoint(20, -2)))
      << "the whole card takes the pointer";
}

TEST_F(ToastStackTest, ClosedCardFadesOutThenGoes) {
  window.resize(600, 500);
  ToastStack stack(center, &window);
  window.show();
  const ToastId id = center.show(ToastKind::neutral, "Bye");
  QPointer<ToastView> view = stack.views().at(0);
  center.dismiss(id);
  EXPECT_TRUE(stack.views().empty());
  ASSERT_FALSE(view.isNull());
  EXPECT_TRUE(view->testAttribute(Qt::WA_TransparentForMouseEvents))
      << "takes no clicks while it fades";
  QTest::qWait(400);
  EXPECT_TRUE(view.isNull());

  stack.setReduceMotion(true);
  center.show(ToastKind::neutral, "At once");
  view = stack.views().at(0);
  center.dismiss(center.toasts().at(0).id);
  EXPECT_TRUE(view.isNull() || view->isHidden());
}

TEST_F(ToastStackTest, PointerOnACardKeepsItOpen) {
  window.resize(600, 500);
  ToastStack stack(center, &window);
  window.show();
  const ToastId id = center.show(ToastKind::neutral, "Hold me", {}, {}, 2.0);
  ToastView* view = stack.views().at(0);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(view, &enter);
  advance(1min);
  ASSERT_EQ(center.toasts().size(), 1u);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(view, &leave);
  advance(4s);
  EXPECT_TRUE(center.toasts().empty());
  (void)id;
}

}  // namespace
}  // namespace quendix::design
