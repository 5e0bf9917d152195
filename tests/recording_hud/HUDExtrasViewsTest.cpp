#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <memory>

#include "capture/camera/SharedCameraCaptureSession.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/widgets/IconButtons.h"
#include "design/widgets/Painting.h"
#include "foundation/DispatchQueue.h"
#include "foundation/MainLoop.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "platform/camera/synthetic/SyntheticCameraSystem.h"
#include "recording_hud/NotesWindowManager.h"
#include "recording_hud/widgets/CameraBubbleView.h"
#include "recording_hud/widgets/NotesPanelView.h"
#include "shell/NotesStore.h"
#include "support/WaitUntil.h"
#include "support/qt/QtProbes.h"

namespace quendix::hud {
namespace {

QColor pixelAt(QWidget& widget, QPoint point) {
  return test::renderTransparent(widget).pixelColor(point);
}

TEST(CameraBubbleViewTest, ShowsTheSyntheticCamerasFramesInsideTheCircle) {
  SharedCameraCaptureSession session(
      {std::make_shared<SyntheticCameraSystem>(),
       [] { return std::optional<std::string>(SyntheticCameraSystem::kUniqueId); }});
  auto feed = std::make_shared<BubbleFrameFeed>();
  session.setPreviewFrameHandler([feed](const SampleBuffer& frame) { feed->push(frame); });
  CameraBubbleModel model;
  CameraBubbleView view(model, feed, false);
  ASSERT_EQ(view.size(), QSize(188, 188));

  // No camera attached: the silhouette's head on the grey background.
  const auto layout = cameraBubbleLayout(CameraBubbleSize::medium);
  const QPoint head(static_cast<int>(4 + layout.head.centerX), static_cast<int>(4 + layout.head.centerY));
  EXPECT_TRUE(test::near(pixelAt(view, head), QColor(0xA1, 0xA1, 0xAA)));
  EXPECT_TRUE(test::near(pixelAt(view, {20, 94}), QColor(0x5B, 0x5B, 0x63)));
  EXPECT_EQ(pixelAt(view, {1, 1}).alpha(), 0);  // outside the circle

  session.acquirePreview();
  ASSERT_TRUE(test::waitUntil([&] { return session.captureSession() != nullptr; }));
  model.session.set(session.captureSession());
  ASSERT_TRUE(test::waitUntil([&] { return !feed->latest().isNull(); }));
  DispatchQueue::drainMainQueue();

  const QImage image = feed->latest();
  EXPECT_EQ(image.width(), image.height());
  const QImage drawn = test::renderTransparent(view);
  // The picture fills the circle: what is drawn there is the camera's.
  for (QPoint p : {head, QPoint(94, 94), QPoint(60, 140)}) {
    const QPoint inImage((p.x() - 4) * image.width() / 180, (p.y() - 4) * image.height() / 180);
    EXPECT_TRUE(test::near(drawn.pixelColor(p), image.pixelColor(inImage), 12))
        << p.x() << "," << p.y();
  }
  session.stopAllPreviews();
  session.setPreviewFrameHandler(nullptr);
}

TEST(CameraBubbleViewTest, ControlsAppearOnHoverAndReportThroughTheModel) {
  CameraBubbleModel model;
  std::vector<CameraBubbleSize> sizes;
  int hides = 0;
  model.onSize = [&](CameraBubbleSize s) { sizes.push_back(s); };
  model.onHide = [&] { ++hides; };
  QWidget window;
  auto* view = new CameraBubbleView(model, nullptr, false, &window);
  window.resize(view->size());
  window.show();
  EXPECT_FALSE(view->controlsShown());
  QEnterEvent enter(QPointF(90, 90), QPointF(90, 90), QPointF(90, 90));
  QApplication::sendEvent(view, &enter);
  EXPECT_TRUE(view->controlsShown());

  auto checked = [&] {
    std::vector<CameraBubbleSize> on;
    for (auto size : allCameraBubbleSizes) {
      if (view->sizeButton(size)->isChecked()) on.push_back(size);
    }
    return on;
  };
  EXPECT_EQ(checked(), std::vector<CameraBubbleSize>{CameraBubbleSize::medium});
  view->sizeButton(CameraBubbleSize::large)->click();
  view->sizeButton(CameraBubbleSize::medium)->click();
  view->hideButton()->click();
  EXPECT_EQ(sizes, (std::vector<CameraBubbleSize>{CameraBubbleSize::large, CameraBubbleSize::medium}));
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(model.size.value(), CameraBubbleSize::medium);  // the view changes nothing itself
  EXPECT_EQ(checked(), std::vector<CameraBubbleSize>{CameraBubbleSize::medium});

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(view, &leave);
  EXPECT_FALSE(view->controlsShown());

  // Without the strip, a screen reader still has the sizes and hiding.
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(view);
  ASSERT_NE(spoken, nullptr);
  EXPECT_EQ(spoken->text(QAccessible::Name), "Camera preview, only you can see it");
  ASSERT_NE(spoken->actionInterface(), nullptr);
  EXPECT_EQ(spoken->actionInterface()->actionNames(),
            (QStringList{"Small preview", "Medium preview", "Large preview",
                         "Hide preview (camera keeps recording)"}));
  spoken->actionInterface()->doAction("Small preview");
  spoken->actionInterface()->doAction("Hide preview (camera keeps recording)");
  EXPECT_EQ(sizes.back(), CameraBubbleSize::small);
  EXPECT_EQ(hides, 2);

  // The window is kept round, also after a resize.
  model.size.set(CameraBubbleSize::small);
  EXPECT_EQ(checked(), std::vector<CameraBubbleSize>{CameraBubbleSize::small});
  EXPECT_EQ(view->size(), QSize(128, 128));
  EXPECT_TRUE(window.mask().contains(QPoint(64, 64)));
  EXPECT_FALSE(window.mask().contains(QPoint(3, 3)));
  EXPECT_FALSE(window.mask().contains(QPoint(130, 130)));

  CameraBubbleView always(model, nullptr, true);
  EXPECT_TRUE(always.controlsShown());
}

TEST(CameraBubbleViewTest, ControlsFadeOutWithoutReduceMotion) {
  CameraBubbleModel model;
  auto options = std::make_shared<FakeDisplayOptions>();
  CameraBubbleView view(model, nullptr, false, nullptr, options);
  // Away from the pointer, so that the desktop sends no hover of its own.
  view.move(600, 600);
  view.show();
  QEnterEvent enter(QPointF(90, 90), QPointF(90, 90), QPointF(90, 90));
  QApplication::sendEvent(&view, &enter);
  EXPECT_TRUE(view.controlsShown());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&view, &leave);
  EXPECT_TRUE(view.controlsShown());  // fading
  QElapsedTimer timer;
  timer.start();
  while (view.controlsShown() && timer.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_FALSE(view.controlsShown());
}

TEST(NotesPanelViewTest, EqualTextKeepsTheSelectionAndStylesFollowTheSize) {
  NotesPanelModel model("hello world", 13);
  std::vector<std::string> changes;
  model.onTextChange = [&](const std::string& t) { changes.push_back(t); };
  NotesPanelView view(model, nullptr);
  auto* editor = view.editor();
  EXPECT_EQ(editor->toPlainText(), "hello world");
  EXPECT_FALSE(view.smallerButton()->isEnabled());

  QTextCursor cursor = editor->textCursor();
  cursor.setPosition(0);
  cursor.setPosition(5, QTextCursor::KeepAnchor);
  editor->setTextCursor(cursor);
  model.text.set("hello world");
  EXPECT_EQ(editor->textCursor().selectedText(), "hello");
  model.text.set("other");
  EXPECT_EQ(editor->toPlainText(), "other");
  EXPECT_TRUE(changes.empty());  // set from outside: no callback

  for (auto [size, height] : {std::pair{13.0, 21.0}, {15.0, 24.0}, {24.0, 38.0}}) {
    model.fontSize.set(size);
    for (auto block = editor->document()->begin(); block.isValid(); block = block.next()) {
      EXPECT_EQ(block.blockFormat().lineHeight(), height) << size;
      EXPECT_EQ(block.blockFormat().lineHeightType(), QTextBlockFormat::FixedHeight);
    }
  }
  EXPECT_FALSE(view.largerButton()->isEnabled());
  EXPECT_TRUE(view.smallerButton()->isEnabled());
  // The size keys read as this desktop writes them.
  EXPECT_EQ(view.smallerButton()->accessibleName(), QStringLiteral("Smaller text (Ctrl+\u2212)"));
  EXPECT_EQ(view.largerButton()->accessibleName(), QStringLiteral("Larger text (Ctrl++)"));

  // Styled text pastes as plain text in the panel's style; the change is
  // reported.
  auto* mime = new QMimeData;
  mime->setHtml("<b style='font-size:40px'>bold</b>");
  mime->setText("bold");
  QApplication::clipboard()->setMimeData(mime);
  editor->moveCursor(QTextCursor::End);
  editor->paste();
  EXPECT_EQ(editor->toPlainText(), "otherbold");
  QTextCursor last(editor->document());
  last.movePosition(QTextCursor::End);
  EXPECT_NE(last.charFormat().fontWeight(), QFont::Bold);
  EXPECT_EQ(last.blockFormat().lineHeight(), 38);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), "otherbold");
  EXPECT_EQ(model.text.value(), "otherbold");

  // Lines pasted take the fixed height too, and the paste can be undone.
  mime = new QMimeData;
  mime->setText("\nsecond\nthird");
  QApplication::clipboard()->setMimeData(mime);
  editor->paste();
  ASSERT_EQ(editor->document()->blockCount(), 3);
  for (auto block = editor->document()->begin(); block.isValid(); block = block.next()) {
    EXPECT_EQ(block.blockFormat().lineHeight(), 38);
  }
  editor->undo();
  EXPECT_EQ(editor->toPlainText(), "otherbold");
  EXPECT_EQ(model.text.value(), "otherbold");
}

TEST(NotesPanelViewTest, PlaceholderIsPaintedOnlyWhileEmpty) {
  NotesPanelModel model("", 15);
  NotesPanelView view(model, nullptr);
  view.resize(320, 380);
  const QImage empty = test::renderTransparent(view);
  model.text.set("x");
  const QImage typed = test::renderTransparent(view);
  model.text.set("");
  const QImage emptyAgain = test::renderTransparent(view);
  EXPECT_NE(empty, typed);
  EXPECT_EQ(empty, emptyAgain);
}

class FixedBarScreens final : public BarScreens {
 public:
  std::vector<BarScreen> screens() const override {
    return {{{0, 0, 1440, 900}, {0, 0, 1440, 875}, 1, "UUID-A"}};
  }
  Point pointerLocation() const override { return {100, 100}; }
  bool isLeftButtonDown() const override { return false; }
};

TEST(HUDExtrasWindowsTest, BubbleWindowIsRoundAndLetsClicksThroughWhilePrewarmed) {
  auto defaults = UserDefaults::inMemory();
  design::RecordingAnnouncer announcer;
  FixedBarScreens screens;
  auto options = std::make_shared<FakeDisplayOptions>();
  options->setReduceMotion(true);
  design::PanelEnvironment panels{std::make_shared<FakeAppearanceSource>(), options};
  NotificationCenter notifications;
  auto slot = std::make_shared<std::weak_ptr<CameraPreviewManager>>();
  auto manager = CameraPreviewManager::make(
      {*defaults,
       announcer,
       screens,
       cameraBubbleWindows(slot, std::make_shared<BubbleFrameFeed>(), panels),
       options,
       {},
       [] { return true; },
       [] { return true; },
       [] { return RecordingLifecycle::recording; },
       [] { return std::optional<std::uint32_t>(1); },
       notifications});
  *slot = manager;

  manager->prewarmPanel();
  auto* window = dynamic_cast<design::QtPanelWindow*>(manager->panel().get());
  ASSERT_NE(window, nullptr);
  QWidget* widget = window->widget();
  EXPECT_TRUE(widget->windowFlags() & Qt::WindowTransparentForInput);
  ASSERT_TRUE(cameraBubbleWindowNumber(*manager).has_value());

  manager->show();
  EXPECT_FALSE(widget->windowFlags() & Qt::WindowTransparentForInput);
  EXPECT_EQ(widget->size(), QSize(188, 188));
  EXPECT_TRUE(widget->mask().contains(QPoint(94, 94)));
  EXPECT_FALSE(widget->mask().contains(QPoint(2, 2)));

  manager->hide();
  EXPECT_EQ(manager->panel(), nullptr);
  EXPECT_FALSE(cameraBubbleWindowNumber(*manager).has_value());
}

TEST(HUDExtrasWindowsTest, NotesWindowReportsResizesAndKeepsItsMinimum) {
  MainLoop loop;
  auto defaults = UserDefaults::inMemory();
  NotesStore store(*defaults);
  FixedBarScreens screens;
  auto options = std::make_shared<FakeDisplayOptions>();
  options->setReduceMotion(true);
  design::HUDPanelSupport support(options);
  design::PanelEnvironment panels{std::make_shared<FakeAppearanceSource>(), options};
  auto slot = std::make_shared<std::weak_ptr<NotesWindowManager>>();
  auto manager = NotesWindowManager::make(
      {*defaults, store, screens, notesWindows(slot, nullptr, panels), support});
  *slot = manager;
  manager->toggle();
  ASSERT_TRUE(manager->isVisible());
  QWidget* widget = design::qtWindow(*manager->panel()).widget();
  EXPECT_EQ(widget->minimumSize(), QSize(240, 200));
  widget->resize(400, 500);
  const auto stored = defaults->stringForKey(NotesWindowManager::frameKey);
  ASSERT_TRUE(stored.has_value());
  EXPECT_NE(stored->find(",400.0,500.0"), std::string::npos) << *stored;
  manager->toggle();
  EXPECT_FALSE(manager->isVisible());
}

}  // namespace
}  // namespace quendix::hud
