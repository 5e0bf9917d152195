#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/IconButtons.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Wells.h"
#include "launcher/widgets/LauncherBanner.h"
#include "launcher/widgets/LauncherDeviceRows.h"
#include "launcher/widgets/LauncherMenus.h"
#include "launcher/widgets/LauncherRows.h"
#include "launcher/widgets/LauncherSetupView.h"
#include "launcher/widgets/LauncherSignedOutBody.h"
#include "launcher/widgets/LauncherSourceCards.h"
#include "launcher/widgets/LauncherText.h"
#include "launcher/widgets/LauncherView.h"
#include "launcher/widgets/LauncherWidgetsTestSupport.h"
#include "launcher/widgets/LauncherWindowPicker.h"
#include "launcher/widgets/SourceTiles.h"

namespace quendix::launcher {
namespace {

// Counts every action the views report.
struct Recorder {
  int start = 0, openPicker = 0, closePicker = 0, close = 0, settings = 0, signIn = 0;
  std::vector<std::uint32_t> chosen;
  std::vector<std::string> steps;

  void attach(LauncherModel& model) {
    model.actions.start = [this] { ++start; };
    model.actions.openPicker = [this] { ++openPicker; };
    model.actions.closePicker = [this] { ++closePicker; };
    model.actions.close = [this] { ++close; };
    model.actions.openSettings = [this] { ++settings; };
    model.actions.signIn = [this] { ++signIn; };
    model.actions.chooseWindow = [this](std::uint32_t id) { chosen.push_back(id); };
    model.actions.setupStep = [this](const std::string& id) { steps.push_back(id); };
  }
};

// Lets deferred deletions and queued calls run.
void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

class LauncherViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder.attach(model);
    view = std::make_unique<LauncherView>(model);
    test::showActive(*view);
  }
  void TearDown() override {
    view.reset();
    settle();
  }
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    settle();
    test::press(*view, key, modifiers);
    settle();
  }

  LauncherModel model;
  Recorder recorder;
  std::unique_ptr<LauncherView> view;
};

TEST_F(LauncherViewTest, PagesByGate) {
  EXPECT_EQ(view->width(), 360);
  EXPECT_EQ(view->accessibleName(), QStringLiteral("Quendix recorder"));
  EXPECT_EQ(view->content(), LauncherContent::main);
  EXPECT_TRUE(view->mainPage()->isVisible());

  model.page.set(LauncherPage::picker);
  EXPECT_TRUE(view->picker()->isVisible());
  EXPECT_FALSE(view->mainPage()->isVisible());

  model.gate.set(LauncherGate::signedOut);
  settle();
  EXPECT_TRUE(view->signedOutPage()->isVisible()) << "the page is not looked at";
  EXPECT_FALSE(view->picker()->isVisible());
  const auto texts = test::widgetsOf<LauncherText>(view->signedOutPage(), true);
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](LauncherText* t) {
    return t->text() == QStringLiteral("Quendix");
  })) << "the header shows the product's name, no workspace";
  EXPECT_EQ(view->signedOutPage()->findChild<QWidget*>(QStringLiteral("workspace")), nullptr);

  model.gate.set(LauncherGate::setupIncomplete);
  EXPECT_TRUE(view->setupPage()->isVisible());
  EXPECT_FALSE(view->signedOutPage()->isVisible());
  EXPECT_FALSE(view->mainPage()->isVisible());
}

TEST_F(LauncherViewTest, KeysFollowThePage) {
  press(Qt::Key_Escape);
  EXPECT_EQ(recorder.close, 1);
  press(Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(recorder.settings, 1);
  for (int digit = 1; digit <= 4; ++digit) {
    press(Qt::Key_0 + digit, Qt::ControlModifier);
    EXPECT_EQ(model.mode.value(), kAllCaptureModes[digit - 1]);
  }
  model.sourcesDisabled.set(true);
  press(Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(model.mode.value(), CaptureMode::device) << "dimmed tiles ignore their keys";
  model.sourcesDisabled.set(false);

  model.gate.set(LauncherGate::signedOut);
  press(Qt::Key_Return);
  EXPECT_EQ(recorder.signIn, 1);
  EXPECT_EQ(recorder.start, 0);
  press(Qt::Key_Escape);
  EXPECT_EQ(recorder.close, 2);
  press(Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(recorder.settings, 2);
  press(Qt::Key_2, Qt::ControlModifier);
  EXPECT_EQ(model.mode.value(), CaptureMode::device) << "no tiles while signed out";

  model.gate.set(LauncherGate::setupIncomplete);
  press(Qt::Key_Escape);
  EXPECT_EQ(recorder.close, 3) << "the setup page's own Escape";
  press(Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(recorder.settings, 2) << "no footer on the setup page";

  model.gate.set(LauncherGate::ready);
  model.page.set(LauncherPage::picker);
  press(Qt::Key_Escape);
  EXPECT_EQ(recorder.closePicker, 1);
  EXPECT_EQ(recorder.close, 3);
  EXPECT_FALSE(view->picker()->searchField()->hasFocus());
  press(Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(view->picker()->searchField()->hasFocus());
  press(Qt::Key_Escape);
  EXPECT_EQ(recorder.closePicker, 2) << "Escape leaves the picker from the search field too";
}

TEST_F(LauncherViewTest, StartButtonStates) {
  LauncherStartButton* start = view->startButton();
  EXPECT_EQ(start->text(), QStringLiteral("Start recording"));
  EXPECT_FALSE(view->startCaption()->isVisible());
  press(Qt::Key_Return);
  EXPECT_EQ(recorder.start, 1);

  model.startDisabledReason.set("Sign in to record");
  EXPECT_FALSE(start->isEnabled());
  EXPECT_TRUE(view->startCaption()->isVisible());
  EXPECT_EQ(view->startCaption()->text(), QStringLiteral("Sign in to record"));
  press(Qt::Key_Return);
  EXPECT_EQ(recorder.start, 1) << "Return does nothing while Start is disabled";
  model.startDisabledReason.set(std::nullopt);
  EXPECT_FALSE(view->startCaption()->isVisible());

  model.isStarting.set(true);
  EXPECT_FALSE(start->isEnabled());
  EXPECT_EQ(start->presentation().mark, StartButtonPresentation::Mark::spinner);
  EXPECT_EQ(start->text(), QStringLiteral("Start recording"));
  model.isStarting.set(false);

  model.mode.set(CaptureMode::window);
  EXPECT_EQ(start->text(), QStringLiteral("Choose window\u2026"));
  EXPECT_EQ(start->accessibleName(), QStringLiteral("Choose window"));
  press(Qt::Key_Return);
  EXPECT_EQ(recorder.openPicker, 1);
  EXPECT_EQ(recorder.start, 1);
  model.windowsLoading.set(true);
  EXPECT_EQ(start->text(), QStringLiteral("Start recording"));
  start->click();
  EXPECT_EQ(recorder.start, 2) << "while the list loads, Start starts";
}

TEST_F(LauncherViewTest, AudioRowsByMode) {
  auto shown = [&]<typename T>(T*) {
    settle();
    return test::widgetsOf<T>(view->audioSection(), true).size();
  };
  EXPECT_EQ(shown((LauncherMicrophoneRow*)nullptr), 1u);
  EXPECT_EQ(shown((LauncherCameraRow*)nullptr), 1u);
  EXPECT_EQ(shown((LauncherSystemAudioRow*)nullptr), 1u);

  model.deviceKindName.set("iPad");
  model.mode.set(CaptureMode::device);
  EXPECT_EQ(shown((LauncherMicrophoneRow*)nullptr), 1u);
  EXPECT_EQ(shown((LauncherCameraRow*)nullptr), 0u);
  EXPECT_EQ(shown((LauncherSystemAudioRow*)nullptr), 0u);
  const auto statics = test::widgetsOf<LauncherStaticRow>(view->audioSection(), true);
  ASSERT_EQ(statics.size(), 1u);
  EXPECT_EQ(statics[0]->accessibleName(), QStringLiteral("iPad sound, Recorded from the device"));

  model.mode.set(CaptureMode::screen);
  model.systemAudioSupported.set(false);
  EXPECT_EQ(shown((LauncherCameraRow*)nullptr), 1u);
  EXPECT_EQ(shown((LauncherSystemAudioRow*)nullptr), 0u);
}

TEST_F(LauncherViewTest, DisplayMenuFromChange) {
  std::vector<QStringList> menus;
  std::vector<QPoint> at;
  setLauncherMenuObserver([&](QMenu& menu, QPoint global) {
    QStringList titles;
    for (QAction* action : menu.actions()) titles << action->text();
    menus.push_back(titles);
    at.push_back(global);
    menu.actions().back()->trigger();
  });
  model.displays.set({{"1", "Built-in", std::string("1920 \u00D7 1080 \u00B7 Main")}});
  model.selectedDisplay.set("1");
  settle();
  auto* change = view->sourceCard()->findChild<design::HUDButton*>(QStringLiteral("change"));
  ASSERT_NE(change, nullptr);
  EXPECT_FALSE(change->isVisible()) << "one display: nothing to change";

  model.displays.set(
      {{"1", "Built-in", std::string("1920 \u00D7 1080 \u00B7 Main")}, {"2", "LG", std::nullopt}});
  settle();
  change = view->sourceCard()->findChild<design::HUDButton*>(QStringLiteral("change"));
  ASSERT_TRUE(change && change->isVisible() && change->isEnabled());
  change->click();
  settle();
  setLauncherMenuObserver(nullptr);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0],
            (QStringList{QStringLiteral("Built-in\t1920 \u00D7 1080"), QStringLiteral("LG")}));
  EXPECT_EQ(at[0], change->mapToGlobal(QPoint(-212, 38)));
  EXPECT_EQ(model.selectedDisplay.value(), "2") << "the menu writes the choice";
}

TEST_F(LauncherViewTest, WorkspaceAndMoreMenus) {
  std::vector<QPoint> at;
  std::vector<int> widths;
  setLauncherMenuObserver([&](QMenu& menu, QPoint global) {
    at.push_back(global);
    widths.push_back(menu.minimumWidth());
  });
  int built = 0;
  model.actions.workspaceMenu = [&] {
    ++built;
    MenuEntry entry;
    entry.title = "Design team";
    return std::vector<MenuEntry>{entry};
  };
  model.workspaceValue.set("Design team");
  settle();
  QWidget* workspace = nullptr;
  QWidget* more = nullptr;
  for (QWidget* w : view->mainPage()->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    if (w->objectName() == QStringLiteral("workspace")) workspace = w;
    if (w->objectName() == QStringLiteral("more")) more = w;
  }
  ASSERT_TRUE(workspace && more);
  static_cast<QAbstractButton*>(workspace)->click();
  EXPECT_EQ(built, 1) << "entries are asked for on every press";
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0], workspace->mapToGlobal(QPoint(-8, 50)));
  EXPECT_EQ(widths[0], 260);

  static_cast<QAbstractButton*>(more)->click();
  EXPECT_EQ(at.size(), 1u) << "no More menu supplied: nothing opens";
  model.actions.moreMenu = [] {
    return std::optional<std::vector<MenuEntry>>(std::vector<MenuEntry>{});
  };
  static_cast<QAbstractButton*>(more)->click();
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[1], more->mapToGlobal(QPoint(0, more->height() + 4)));
  more->setLayoutDirection(Qt::RightToLeft);
  static_cast<QAbstractButton*>(more)->click();
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(at[2], more->mapToGlobal(QPoint(more->width(), more->height() + 4)))
      << "at the bottom trailing corner right to left";
  setLauncherMenuObserver(nullptr);
}

TEST_F(LauncherViewTest, TheMoreMenuShowsKeysAndOpensSubmenus) {
  int opened = 0;
  model.actions.moreMenu = [&] {
    MenuEntry notes;
    notes.title = "Notes";
    notes.detail = "Alt+Shift+N";
    MenuEntry open;
    open.title = "Open in Quendix";
    open.action = [&] { ++opened; };
    MenuEntry kept;
    kept.title = "   Recording from 16 Dec";
    kept.action = [&] { opened += 100; };  // never runs: the submenu acts
    kept.submenu = {open};
    return std::optional<std::vector<MenuEntry>>({notes, MenuEntry::separator(), kept});
  };
  QStringList texts, subTexts;
  setLauncherMenuObserver([&](QMenu& menu, QPoint) {
    for (QAction* a : menu.actions()) texts << (a->isSeparator() ? "-" : a->text());
    QMenu* sub = menu.actions().back()->menu();
    ASSERT_NE(sub, nullptr);
    for (QAction* a : sub->actions()) subTexts << a->text();
    sub->actions().front()->trigger();
  });
  settle();
  for (QWidget* w : view->mainPage()->findChildren<QWidget*>())
    if (w->isVisible() && w->objectName() == QStringLiteral("more"))
      static_cast<QAbstractButton*>(w)->click();
  settle();
  setLauncherMenuObserver(nullptr);
  EXPECT_EQ(texts, (QStringList{"Notes\tAlt+Shift+N", "-", "   Recording from 16 Dec"}));
  EXPECT_EQ(subTexts, QStringList{"Open in Quendix"});
  EXPECT_EQ(opened, 1);
}

TEST_F(LauncherViewTest, SetupPageHighlightsTheFirstOpenStep) {
  model.gate.set(LauncherGate::setupIncomplete);
  model.setupSteps.set({{"signedIn", "Signed in", "a@b.c", true, ""},
                        {"microphone", "Microphone", "So your voice is recorded", false, "Allow"},
                        {"consent", "Consent", "Agree once", false, "Review"}});
  settle();
  const auto rows = view->setupPage()->rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]->button(), nullptr) << "a done step keeps its row, without a button";
  EXPECT_TRUE(rows[1]->isCurrent());
  EXPECT_FALSE(rows[2]->isCurrent());
  EXPECT_EQ(rows[1]->button()->style().kind, design::HUDButtonStyle::Kind::primary);
  EXPECT_EQ(rows[2]->button()->style().kind, design::HUDButtonStyle::Kind::outline);
  EXPECT_EQ(rows[0]->accessibleName(), QStringLiteral("Signed in, done"));
  EXPECT_EQ(view->setupPage()->countText()->text(),
            QStringLiteral("2 steps left. Each one takes a few seconds."));
  rows[2]->button()->click();
  EXPECT_EQ(recorder.steps, std::vector<std::string>{"consent"});
}

TEST_F(LauncherViewTest, HeaderWorkspaceStatesStripAndShortcutHint) {
  int retries = 0;
  model.actions.retryWorkspaces = [&] { ++retries; };
  auto* page = view->mainPage();
  auto find = [&](const char* name) {
    settle();
    for (QWidget* w : page->findChildren<QWidget*>(QString::fromLatin1(name))) {
      if (w->isVisible()) return w;
    }
    return static_cast<QWidget*>(nullptr);
  };
  model.workspaceLoading.set(true);
  QWidget* skeleton = find("workspaceSkeleton");
  ASSERT_NE(skeleton, nullptr);
  EXPECT_EQ(skeleton->size(), QSize(140, 12));
  model.workspaceValue.set("Design team");
  EXPECT_EQ(find("workspaceSkeleton"), nullptr);
  ASSERT_NE(find("workspace"), nullptr);
  EXPECT_EQ(find("workspace")->toolTip(), QStringLiteral("Design team"));

  model.workspaceLoading.set(false);
  model.workspaceFailed.set(true);
  EXPECT_NE(find("workspace"), nullptr) << "a known workspace stays after a failure";
  model.workspaceValue.set("");
  EXPECT_EQ(find("workspace"), nullptr);
  auto* retry = dynamic_cast<QAbstractButton*>(find("retryWorkspaces"));
  ASSERT_NE(retry, nullptr);
  retry->click();
  EXPECT_EQ(retries, 1);

  EXPECT_FALSE(view->uploadStrip()->isVisible());
  model.uploadStrip.set("Uploading 2 recordings\u2026");
  EXPECT_TRUE(view->uploadStrip()->isVisible());
  EXPECT_EQ(view->uploadStrip()->height(), 34);
  model.uploadStrip.set(std::nullopt);
  EXPECT_FALSE(view->uploadStrip()->isVisible());

  auto hintShown = [&] {
    const auto texts = test::widgetsOf<LauncherText>(page, true);
    return std::any_of(texts.begin(), texts.end(),
                       [](LauncherText* t) { return t->text() == QStringLiteral("opens this"); });
  };
  settle();
  EXPECT_TRUE(hintShown());
  model.openShortcut.set(std::nullopt);
  settle();
  EXPECT_FALSE(hintShown());
}

TEST(LauncherViewPaletteTest, ColoursFollowThePanelTheViewIsPlacedIn) {
  LauncherModel model;
  model.uploadStrip.set("Uploading\u2026");
  model.mode.set(CaptureMode::window);
  model.windowsLoading.set(true);
  auto view = std::make_unique<LauncherView>(model);
  QWidget surface;
  design::setHUDPalette(&surface, design::HUDPalette::dark());
  view->setParent(&surface);
  surface.show();
  const QColor muted = design::toQColor(design::HUDPalette::dark().muted);
  const auto spinners = test::widgetsOf<design::HUDSpinner>(view.get(), true);
  ASSERT_EQ(spinners.size(), 2u) << "the upload strip's and the window card's";
  for (auto* spinner : spinners) EXPECT_EQ(spinner->strokeColor(), muted);
  model.page.set(LauncherPage::picker);
  EXPECT_EQ(view->picker()->searchField()->palette().color(QPalette::Text),
            design::toQColor(design::HUDPalette::dark().fg));
  model.page.set(LauncherPage::main);
  design::setHUDPalette(&surface, design::HUDPalette::light());
  for (auto* spinner : spinners) {
    EXPECT_EQ(spinner->strokeColor(), design::toQColor(design::HUDPalette::light().muted));
  }
  view.reset();
  settle();
}

TEST_F(LauncherViewTest, DimmedTilesAndDeviceCardChange) {
  model.sourcesDisabled.set(true);
  for (SourceTile* tile : view->tiles()) EXPECT_FALSE(tile->isEnabled());
  view->tiles()[1]->click();
  EXPECT_EQ(model.mode.value(), CaptureMode::screen);
  EXPECT_EQ(view->tiles()[3]->toolTip(), QStringLiteral("iPhone or iPad (Ctrl+4)"));
  EXPECT_EQ(view->tiles()[3]->accessibleName(), QStringLiteral("iPhone or iPad"));

  model.displays.set({{"1", "A", {}}, {"2", "B", {}}});
  settle();
  auto* change = view->sourceCard()->findChild<design::HUDButton*>(QStringLiteral("change"));
  ASSERT_NE(change, nullptr);
  EXPECT_TRUE(change->isVisible());
  EXPECT_FALSE(change->isEnabled()) << "the display's Change follows the dimmed sources";

  model.mode.set(CaptureMode::device);
  model.devices.set({{"a", "Ana\u2019s iPhone", {}}, {"b", "iPad", {}}});
  model.deviceStatus.set(LauncherDeviceStatus::ready());
  settle();
  change = view->sourceCard()->findChild<design::HUDButton*>(QStringLiteral("change"));
  ASSERT_NE(change, nullptr);
  EXPECT_TRUE(change->isVisible());
  EXPECT_TRUE(change->isEnabled()) << "the device's Change does not";

  std::vector<std::string> banners;
  model.actions.bannerAction = [&](const std::string& id) { banners.push_back(id); };
  model.deviceStatus.set(LauncherDeviceStatus::problem(
      {"device.trust", design::BannerKind::warning, "Trust this computer", {}, "Try again"}));
  settle();
  const auto notices = test::widgetsOf<LauncherBanner>(view->sourceCard(), true);
  ASSERT_EQ(notices.size(), 1u) << "the notice stands in for the card";
  notices[0]->actionButton()->click();
  EXPECT_EQ(banners, std::vector<std::string>{"device.trust"});
}

TEST_F(LauncherViewTest, BannersAboveTheTiles) {
  std::vector<std::string> ids;
  model.actions.bannerAction = [&](const std::string& id) { ids.push_back(id); };
  EXPECT_FALSE(view->banners()->isVisible());
  model.banners.set(
      {{"offline", design::BannerKind::info, "You\u2019re offline", {}, {}},
       {"startErr", design::BannerKind::error, "Couldn\u2019t start", "boom", "Try again"}});
  settle();
  const auto shown = test::widgetsOf<LauncherBanner>(view->banners(), true);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1]->content().id, "startErr");
  EXPECT_EQ(shown[1]->y() - shown[0]->geometry().bottom() - 1, 14) << "14 px apart";
  shown[1]->actionButton()->click();
  EXPECT_EQ(ids, std::vector<std::string>{"startErr"});
  model.banners.set({});
  settle();
  EXPECT_FALSE(view->banners()->isVisible());
}

PickerWindow window(std::uint32_t id, std::string title, std::optional<std::string> tag = {}) {
  return {id, std::move(title), "800 \u00D7 600", std::move(tag), false};
}

// The picker's fixture: three applications, one of them with one window.
class LauncherPickerViewTest : public LauncherViewTest {
 protected:
  void SetUp() override {
    LauncherViewTest::SetUp();
    model.page.set(LauncherPage::picker);
    model.pickerApps.set({
        {1, "Notes", nullptr, {window(10, "Groceries"), window(11, "Travel")}, 10},
        {2, "Mail", nullptr, {window(20, "Inbox", "Minimised")}, 20},
        {3, "Browser", nullptr, {window(30, "Travel deals"), window(31, "News")}, 30},
    });
    model.pickerLastUsed.set(PickerLastUsed{20, "Inbox", "Mail", "1200 \u00D7 800", true, nullptr});
    settle();
  }
  std::vector<pid_t> shownApps() {
    settle();
    std::vector<pid_t> ids;
    for (const auto& [id, row] : view->picker()->appRows()) ids.push_back(id);
    return ids;
  }
  std::vector<std::uint32_t> shownWindows() {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, row] : view->picker()->windowRows()) ids.push_back(id);
    return ids;
  }
};

TEST_F(LauncherPickerViewTest, SearchTable) {
  struct Case {
    const char* query;
    std::vector<pid_t> apps;
    std::vector<std::uint32_t> windowRows;
    bool lastUsed;
  };
  const Case cases[] = {
      {"", {1, 2, 3}, {}, true},
      {"   ", {1, 2, 3}, {}, false},          // every application, but a search all the same
      {"NOTES", {1}, {}, false},              // the name matches: closed, all windows
      {" travel ", {1, 3}, {11, 30}, false},  // titles only: open, just the matches
      {"inbox", {2}, {}, false},              // one window never opens
      {"zzz", {}, {}, false},
  };
  for (const Case& c : cases) {
    model.pickerQuery.set(c.query);
    EXPECT_EQ(shownApps(), c.apps) << "\"" << c.query << "\"";
    EXPECT_EQ(shownWindows(), c.windowRows) << "\"" << c.query << "\"";
    EXPECT_EQ(view->picker()->lastUsedRow() != nullptr, c.lastUsed) << "\"" << c.query << "\"";
    EXPECT_EQ(view->picker()->countText()->text(), QStringLiteral("5 windows"))
        << "the count ignores the search";
    EXPECT_EQ(view->picker()->searchField()->text(), QString::fromUtf8(c.query));
  }
  auto* title =
      view->picker()->list()->widget()->findChild<design::HUDText*>(QStringLiteral("emptyTitle"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("No apps or windows match \u201Czzz\u201D"));
  auto* clear = view->picker()->list()->widget()->findChild<design::HUDButton*>(
      QStringLiteral("clearSearch"));
  ASSERT_NE(clear, nullptr);
  clear->click();
  EXPECT_EQ(model.pickerQuery.value(), "");
  EXPECT_EQ(shownApps(), (std::vector<pid_t>{1, 2, 3}));

  model.pickerApps.set({});
  EXPECT_EQ(view->picker()->countText()->text(), QStringLiteral("0 windows"));
}

TEST_F(LauncherPickerViewTest, TypingWritesTheQuery) {
  test::press(*view, Qt::Key_F, Qt::ControlModifier);
  QTest::keyClicks(view->picker()->searchField(), "News");
  EXPECT_EQ(model.pickerQuery.value(), "News");
  EXPECT_EQ(shownApps(), (std::vector<pid_t>{3}));
  EXPECT_TRUE(view->picker()->searchField()->hasFocus()) << "the field survives the list's redraw";
}

TEST_F(LauncherPickerViewTest, ReturnChoosesStartsOrDoesNothing) {
  press(Qt::Key_Return);
  EXPECT_TRUE(recorder.chosen.empty());
  EXPECT_EQ(recorder.start, 0);

  model.window.set(LauncherWindowCard{11, "Notes", "Travel", "640 \u00D7 480", nullptr, true});
  press(Qt::Key_Return);
  EXPECT_EQ(recorder.start, 1) << "the picked window is recorded";

  model.pickerHighlight.set(31u);
  press(Qt::Key_Return);
  EXPECT_EQ(recorder.chosen, std::vector<std::uint32_t>{31})
      << "the highlight wins, also when its application is closed";
  EXPECT_EQ(recorder.start, 1);
}

TEST_F(LauncherPickerViewTest, ExpandAndChoose) {
  auto* notes = view->picker()->appRows().at(1);
  EXPECT_TRUE(notes->isEnabled());
  notes->click();
  EXPECT_EQ(recorder.chosen, std::vector<std::uint32_t>{10}) << "the application's best window";
  model.pickerExpanded.set({1});
  EXPECT_EQ(shownApps(), (std::vector<pid_t>{1, 2, 3}));
  EXPECT_EQ(shownWindows(), (std::vector<std::uint32_t>{10, 11}));
  model.pickerHighlight.set(11u);
  settle();
  EXPECT_TRUE(view->picker()->windowRows().at(11)->isSelected());
  EXPECT_FALSE(view->picker()->windowRows().at(10)->isSelected());
  view->picker()->windowRows().at(11)->click();
  EXPECT_EQ(recorder.chosen.back(), 11u);
}

TEST_F(LauncherPickerViewTest, AccessStatesAndBlockedWindows) {
  int opens = 0, allows = 0;
  model.actions.openScreenRecordingSettings = [&] { ++opens; };
  model.actions.allowAccessibility = [&] { ++allows; };
  auto* picker = view->picker();
  EXPECT_FALSE(picker->accessibilityNote()->isVisible());
  EXPECT_FALSE(picker->screenRecordingPage()->isVisible());

  model.pickerAccess.set(PickerAccess::accessibilityOff);
  EXPECT_TRUE(picker->accessibilityNote()->isVisible());
  EXPECT_FALSE(picker->appRows().empty()) << "windows are still listed";
  test::widgetsOf<design::HUDButton>(picker->accessibilityNote())[0]->click();
  EXPECT_EQ(allows, 1);

  model.pickerAccess.set(PickerAccess::screenRecordingOff);
  EXPECT_TRUE(picker->screenRecordingPage()->isVisible());
  EXPECT_FALSE(picker->list()->isVisible());
  const auto buttons = test::widgetsOf<design::HUDButton>(picker->screenRecordingPage(), true);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->text(), QStringLiteral("Check again"));
  buttons[0]->click();
  EXPECT_EQ(opens, 1);
  press(Qt::Key_Escape);
  EXPECT_EQ(recorder.closePicker, 1) << "the keys act on this page too";
  model.pickerAccess.set(PickerAccess::ok);

  model.pickerApps.set(
      {{4,
        "Player",
        nullptr,
        {{40, "Film", "1920 \u00D7 1080", std::string("Full screen elsewhere"), true},
         {41, "Library", "800 \u00D7 600", std::nullopt, false}},
        std::nullopt}});
  model.pickerExpanded.set({4});
  settle();
  EXPECT_FALSE(picker->appRows().at(4)->isEnabled()) << "no best window";
  EXPECT_FALSE(picker->windowRows().at(40)->isEnabled());
  EXPECT_TRUE(picker->windowRows().at(41)->isEnabled());
}

TEST_F(LauncherPickerViewTest, FooterAndLastUsedFollowTheChoice) {
  auto* picker = view->picker();
  EXPECT_TRUE(picker->footerText()->text().startsWith(QStringLiteral("Nothing moves")));
  model.window.set(LauncherWindowCard{20, "Mail", "Inbox", "1200 \u00D7 800", nullptr, true});
  settle();
  EXPECT_EQ(
      picker->footerText()->text(),
      QStringLiteral("Mail \u00B7 Inbox is in front and outlined. Press Enter to record it."));
  ASSERT_NE(picker->lastUsedRow(), nullptr);
  EXPECT_TRUE(picker->lastUsedRow()->isSelected()) << "the last used window is the chosen one";
  EXPECT_EQ(picker->lastUsedRow()->accessibleName(),
            QStringLiteral("Last used: Mail, Inbox, 1200 \u00D7 800"));
  picker->lastUsedRow()->click();
  EXPECT_EQ(recorder.chosen, std::vector<std::uint32_t>{20});
  int headings = 0;
  for (LauncherText* text : test::widgetsOf<LauncherText>(picker->list()->widget(), true)) {
    if (text->text() == QStringLiteral("LAST USED") ||
        text->text() == QStringLiteral("OPEN APPS")) {
      QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(text);
      ASSERT_NE(spoken, nullptr);
      EXPECT_EQ(spoken->role(), QAccessible::Heading);
      ++headings;
    }
  }
  EXPECT_EQ(headings, 2);

  model.pickerApps.set({});
  model.windowsLoading.set(true);
  settle();
  EXPECT_NE(picker->list()->widget()->findChild<QWidget*>(QStringLiteral("findingWindows")),
            nullptr);
}

TEST_F(LauncherPickerViewTest, ScrollsToTheHighlightedRowOnly) {
  std::vector<PickerWindow> many;
  for (std::uint32_t id = 100; id < 130; ++id)
    many.push_back(window(id, "Page " + std::to_string(id)));
  model.pickerApps.set({{5, "Reader", nullptr, many, 100},
                        {6, "Clock", nullptr, {window(60, "Alarm"), window(61, "Timer")}, 61}});
  model.pickerExpanded.set({5});
  settle();
  auto* bar = view->picker()->list()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), 0);
  model.pickerHighlight.set(129u);
  settle();
  const int scrolled = bar->value();
  EXPECT_GT(scrolled, 0);
  auto* row = view->picker()->windowRows().at(129);
  const QRect shown(row->mapTo(view->picker()->list()->viewport(), QPoint(0, 0)), row->size());
  EXPECT_TRUE(view->picker()->list()->viewport()->rect().contains(shown));

  model.pickerHighlight.set(61u);
  settle();
  EXPECT_EQ(bar->value(), scrolled) << "a closed application's best window scrolls nothing";
  EXPECT_TRUE(view->picker()->appRows().at(6)->isSelected());
}

}  // namespace
}  // namespace quendix::launcher
