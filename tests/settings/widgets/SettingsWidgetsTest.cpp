#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "design/Announcer.h"
#include "design/HUDContrast.h"
#include "design/ToastCenter.h"
#include "design/panels/widgets/QtStandardWindow.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/ListItems.h"
#include "design/widgets/SegmentedControl.h"
#include "design/widgets/Select.h"
#include "design/widgets/SettingsRows.h"
#include "design/widgets/Switch.h"
#include "design/widgets/Wells.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "platform/hotkeys/fake/FakeHotKeyCenter.h"
#include "platform/login_item/fake/FakeLoginItem.h"
#include "settings/widgets/QtShortcutKeyTap.h"
#include "settings/widgets/ReportProblemSection.h"
#include "settings/widgets/SettingsPaneFactory.h"
#include "settings/widgets/SettingsPanes.h"
#include "settings/widgets/SettingsWindow.h"
#include "shell/ShortcutBindings.h"
#include "shell/ShortcutManager.h"
#include "shell/StartAtLoginManager.h"
#include "support/LogCapture.h"

// Offscreen probes of the settings window and its panes (the program's
// offscreen application is in OffscreenApplication.cpp).
namespace quendix::settings {
namespace {

void settle(MainLoop& loop) {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    loop.runPending();
  }
}

// A pane tall enough to scroll, remembering how many were built.
QWidget* tallPane(SettingsSection section, int* built) {
  ++*built;
  auto* pane = new QLabel(QString::fromUtf8(rawValue(section).data()));
  pane->setObjectName(QString::fromUtf8(rawValue(section).data()));
  pane->setMinimumHeight(3000);
  return pane;
}

struct WindowFixture : ::testing::Test {
  MainLoop loop;
  design::RecordingAnnouncer announcer;
  design::ToastCenter toasts{announcer};
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  design::HUDContrast contrast{std::make_shared<FakeDisplayOptions>()};
  int built = 0;
  SettingsWindowController controller{{
      [this](SettingsNavigation& navigation) {
        return makeSettingsWindow(
            navigation, [this](SettingsSection s) { return tallPane(s, &built); }, toasts,
            std::make_shared<FakeAppearanceSource>(), defaults.get(), contrast);
      },
      [] {},
  }};

  SettingsView& view() { return *settingsViewOf(*controller.window()); }
  QWidget& windowWidget() { return *design::standardWindowWidget(*controller.window()); }
  QString paneName() { return view().pane()->objectName(); }
};

TEST_F(WindowFixture, CtrlDigitsAndArrowsChooseSectionsAndEachChangeStartsAtTheTop) {
  controller.show();
  settle(loop);
  ASSERT_TRUE(windowWidget().isVisible());
  EXPECT_EQ(paneName(), "general");
  EXPECT_EQ(view().header()->text(), "General");

  QTest::keyClick(&windowWidget(), Qt::Key_4, Qt::ControlModifier);
  settle(loop);
  EXPECT_EQ(controller.navigation().section.value(), SettingsSection::account);
  EXPECT_EQ(paneName(), "account");
  EXPECT_EQ(view().header()->text(), "Account");
  QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(view().header());
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->role(), QAccessible::Heading);
  EXPECT_EQ(heading->text(QAccessible::Name), "Account");
  EXPECT_TRUE(view().sidebarRow(SettingsSection::account)->isSelected());
  EXPECT_FALSE(view().sidebarRow(SettingsSection::general)->isSelected());
  auto* spoken = QAccessible::queryAccessibleInterface(view().sidebarRow(SettingsSection::account));
  ASSERT_NE(spoken, nullptr);
  EXPECT_TRUE(spoken->state().selected);
  EXPECT_EQ(spoken->text(QAccessible::Name), "Account");
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(view().sidebarRow(SettingsSection::general))
                   ->state()
                   .selected);

  controller.navigation().section.set(SettingsSection::recording);
  settle(loop);
  view().scrollArea()->verticalScrollBar()->setValue(800);
  EXPECT_GT(view().scrollArea()->verticalScrollBar()->value(), 0);
  QTest::keyClick(&windowWidget(), Qt::Key_1, Qt::ControlModifier);
  QTest::keyClick(&windowWidget(), Qt::Key_2, Qt::ControlModifier);
  settle(loop);
  EXPECT_EQ(paneName(), "recording");
  EXPECT_EQ(view().scrollArea()->verticalScrollBar()->value(), 0);

  auto* general = view().sidebarRow(SettingsSection::general);
  controller.navigation().section.set(SettingsSection::general);
  general->setFocus();
  QTest::keyClick(general, Qt::Key_Up);
  EXPECT_EQ(controller.navigation().section.value(), SettingsSection::general);
  QTest::keyClick(general, Qt::Key_Down);
  EXPECT_EQ(controller.navigation().section.value(), SettingsSection::recording);
  auto* advanced = view().sidebarRow(SettingsSection::advanced);
  controller.navigation().section.set(SettingsSection::advanced);
  QTest::keyClick(advanced, Qt::Key_Down);
  EXPECT_EQ(controller.navigation().section.value(), SettingsSection::advanced);
  QTest::keyClick(advanced, Qt::Key_Right);
  EXPECT_EQ(controller.navigation().section.value(), SettingsSection::advanced);
}

struct ShortcutsViewFixture : ::testing::Test {
  test::LogCapture log;
  MainLoop loop;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  FakeHotKeyCenter center;
  ShortcutManager manager{*defaults, center, {}};
  QtShortcutKeyTap tap;
  ShortcutRecorderMonitor monitor{manager, tap};
  design::RecordingAnnouncer announcer;
};

TEST_F(ShortcutsViewFixture, AListeningFieldTakesEveryKeyBeforeWindowShortcuts) {
  QWidget window;
  int ctrlOne = 0;
  auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), &window);
  QObject::connect(shortcut, &QShortcut::activated, [&] { ++ctrlOne; });
  auto* pane =
      new ShortcutsPaneView(std::make_unique<ShortcutsPaneModel>(
                                ShortcutsPaneModel::Dependencies{manager, monitor, announcer, {}}),
                            &window);
  window.resize(720, 900);
  window.show();
  settle(loop);

  QTest::mouseClick(pane->field(ShortcutAction::restartRecording), Qt::LeftButton);
  settle(loop);
  EXPECT_EQ(pane->model().listening(), ShortcutAction::restartRecording);
  auto* target = pane->field(ShortcutAction::restartRecording);
  target->setFocus();

  QTest::keyClick(target, Qt::Key_Shift, Qt::ShiftModifier);  // a modifier alone
  EXPECT_FALSE(pane->model().error(ShortcutAction::restartRecording));
  QTest::keyClick(target, Qt::Key_R);
  settle(loop);
  EXPECT_EQ(pane->model().error(ShortcutAction::restartRecording),
            "Use at least one of Ctrl, Alt, Shift or Super with a key.");
  EXPECT_EQ(pane->row(ShortcutAction::restartRecording)->subtitleText()->text(),
            "Use at least one of Ctrl, Alt, Shift or Super with a key.");

  QTest::keyClick(pane->field(ShortcutAction::restartRecording), Qt::Key_1, Qt::ControlModifier);
  settle(loop);
  EXPECT_EQ(ctrlOne, 0) << "the field took the window's shortcut";
  EXPECT_FALSE(pane->model().listening());
  EXPECT_EQ(shortcutDisplayString(manager.bindings()[5]), "Ctrl+1");
  ASSERT_EQ(announcer.entries().size(), 1u);
  EXPECT_EQ(announcer.entries()[0].text, "Restart recording set to Ctrl 1");

  QTest::keyClick(pane->field(ShortcutAction::restartRecording), Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(ctrlOne, 1) << "not listening: the key is the window's again";

  QTest::mouseClick(pane->field(ShortcutAction::focusRecordingBar), Qt::LeftButton);
  settle(loop);
  QTest::keyClick(pane->field(ShortcutAction::focusRecordingBar), Qt::Key_Slash, Qt::AltModifier);
  settle(loop);
  EXPECT_EQ(pane->model().rows()[7].fieldText, "Alt+Key 44");

  QTest::mouseClick(pane->field(ShortcutAction::openLauncher), Qt::LeftButton);
  settle(loop);
  EXPECT_TRUE(center.registered().empty());
  QTest::mouseClick(pane->findChild<design::HUDButton*>(QStringLiteral("RestoreDefaults")),
                    Qt::LeftButton);
  settle(loop);
  EXPECT_FALSE(pane->model().listening());
  EXPECT_FALSE(center.registered().empty()) << "the hot keys are back";
}

TEST(StoredKeys, QtKeysAndModifiersMapToTheStoredCodesAndFlags) {
  EXPECT_EQ(storedKeyCode(Qt::Key_R), 15);
  EXPECT_EQ(storedKeyCode(Qt::Key_Exclam), 18) << "Shift+1 reports the symbol";
  EXPECT_EQ(storedKeyCode(Qt::Key_Slash), 44);
  EXPECT_EQ(storedKeyCode(Qt::Key_Return), 36);
  EXPECT_EQ(storedKeyCode(Qt::Key_Escape), 53);
  EXPECT_EQ(storedKeyCode(Qt::Key_F1), 122);
  EXPECT_EQ(storedKeyCode(Qt::Key_Up), 126);
  EXPECT_EQ(storedKeyCode(Qt::Key_Launch0), std::nullopt);
  namespace mod = shortcut_modifier;
  EXPECT_EQ(storedModifiers(Qt::MetaModifier | Qt::AltModifier), mod::command | mod::option);
  EXPECT_EQ(storedModifiers(Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier),
            mod::control | mod::shift);
  EXPECT_TRUE(isModifierOnlyKey(Qt::Key_Super_L));
  EXPECT_FALSE(isModifierOnlyKey(Qt::Key_A));
}

struct FakeUpdates final : UpdatesService {
  Published<UpdateStatus> current{UpdateStatus::of(UpdateStatus::Kind::unknown)};
  bool busy = false;
  int installs = 0, checks = 0;
  Published<UpdateStatus>& status() override { return current; }
  bool isBusy() const override { return busy; }
  std::string shortVersion() const override { return "2.4.0"; }
  std::string buildNumber() const override { return "57"; }
  void installNow() override { ++installs; }
  void checkNow() override { ++checks; }
  void openChangelog() override {}
};

TEST(PaneViews, UpdatesButtonsFollowTheStatusAndTheNetwork) {
  MainLoop loop;
  FakeUpdates updates;
  Published<bool> online{true};
  VirtualClock clock;
  UpdatesPaneView pane(updates, online, clock);
  EXPECT_EQ(pane.restartButton(), nullptr);
  ASSERT_NE(pane.checkButton(), nullptr);
  EXPECT_TRUE(pane.checkButton()->isEnabled());

  updates.current.set(UpdateStatus::readyToRestart(false));
  ASSERT_NE(pane.restartButton(), nullptr);
  pane.restartButton()->click();
  pane.checkButton()->click();
  EXPECT_EQ(updates.installs, 1);
  EXPECT_EQ(updates.checks, 1);

  updates.busy = true;
  updates.current.set(UpdateStatus::readyToRestart(false));
  EXPECT_EQ(pane.restartButton(), nullptr) << "a recording runs";
  updates.busy = false;
  updates.current.set(UpdateStatus::readyToRestart(true));
  EXPECT_EQ(pane.restartButton(), nullptr) << "mandatory";

  online.set(false);
  EXPECT_FALSE(pane.checkButton()->isEnabled());
  EXPECT_EQ(pane.presentation().footer, "You’re offline.");
  updates.current.set(UpdateStatus::of(UpdateStatus::Kind::unavailable));
  EXPECT_EQ(pane.checkButton(), nullptr);
}

TEST(PaneViews, AccountOfflineAndIdleKeepsOnlySignOut) {
  MainLoop loop;
  AccountSnapshot snapshot;
  snapshot.isSignedIn = true;
  snapshot.email = "ada@example.com";
  snapshot.isOnline = false;
  int refreshes = 0;
  AccountPaneModel::Actions actions;
  actions.refreshWorkspaces = [&] { ++refreshes; };
  AccountPaneView pane(std::make_unique<AccountPaneModel>([&] { return snapshot; }, actions), {});
  auto* switchAccount = pane.findChild<design::HUDButton*>(QStringLiteral("SwitchAccount"));
  auto* signOut = pane.findChild<design::HUDButton*>(QStringLiteral("SignOut"));
  ASSERT_TRUE(switchAccount && signOut);
  EXPECT_FALSE(switchAccount->isEnabled());
  EXPECT_TRUE(signOut->isEnabled());
  EXPECT_EQ(pane.findChild<QLabel*>(QStringLiteral("Avatar"))->text(), "A");
  bool offlineCaption = false;
  for (auto* caption : pane.findChildren<design::HUDCaption*>()) {
    offlineCaption = offlineCaption || caption->text() == "You’re offline.";
  }
  EXPECT_TRUE(offlineCaption);
  EXPECT_EQ(refreshes, 1);
}

TEST(PaneViews, RecordingShowsTheNearestCountdownAndNoChipForABadSize) {
  MainLoop loop;
  auto defaults = UserDefaults::inMemory();
  defaults->set("countDownTimer", std::int64_t{7});
  defaults->set("cameraPreviewSize", "xl");
  struct Permissions final : PermissionObserving {
    int observing = 0;
    void startObserving() override { ++observing; }
    void stopObserving() override { --observing; }
  } permissions;
  {
    QWidget window;
    auto* pane = new RecordingPaneView(std::make_unique<RecordingPaneModel>(*defaults, permissions),
                                       {}, &window);
    window.show();
    settle(loop);
    EXPECT_EQ(permissions.observing, 1);
    EXPECT_EQ(pane->bubbleControl()->selectedIndex(), std::nullopt);
    EXPECT_EQ(pane->countdownSelect()->accessibleName(), "Countdown");
    pane->bubbleControl()->chips()[2]->click();
    EXPECT_EQ(defaults->stringForKey("cameraPreviewSize"), "l");
    EXPECT_EQ(pane->bubbleControl()->selectedIndex(), 2);
    window.hide();
    EXPECT_EQ(permissions.observing, 0);
    window.show();
    settle(loop);
    EXPECT_EQ(permissions.observing, 1);
  }
  EXPECT_EQ(permissions.observing, 0);
}

TEST(PaneViews, AFailedLoginWriteKeepsTheSwitchUntilThePaneIsBuiltAgain) {
  test::LogCapture log;
  MainLoop loop;
  auto defaults = UserDefaults::inMemory();
  FakeLoginItem item;
  item.failure = "read-only";
  StartAtLoginManager manager(*defaults, item);
  const GeneralPaneModel::LoginItem login{[&] { return manager.isEnabled(); },
                                          [&](bool on) { manager.setEnabled(on); }};
  auto first =
      std::make_unique<GeneralPaneView>(std::make_unique<GeneralPaneModel>(*defaults, login));
  auto* toggle = first->toggle(GeneralPaneModel::Row::openAtLogin);
  toggle->click();
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(first->toggle(GeneralPaneModel::Row::openWhenUploaded)->isOn());
  first.reset();
  GeneralPaneView again(std::make_unique<GeneralPaneModel>(*defaults, login));
  EXPECT_FALSE(again.toggle(GeneralPaneModel::Row::openAtLogin)->isOn());
}

TEST(PaneViews, AdvancedDisablesShowInFinderWithNothingWaiting) {
  MainLoop loop;
  struct NoReveal final : FileReveal {
    void reveal(const std::vector<std::filesystem::path>&, NotOpened) override {}
  } reveal;
  std::vector<std::filesystem::path> pending;
  std::function<void()> changed;
  AdvancedPaneView pane(
      std::make_unique<AdvancedPaneModel>(
          reveal, AdvancedPaneModel::Actions{{}, [&] { return pending; }, {}, {}, {}}),
      nullptr, nullptr, [&](std::function<void()> onChange) {
        changed = std::move(onChange);
        return std::vector<Subscription>{};
      });
  EXPECT_FALSE(pane.revealRecordingsButton()->isEnabled());
  EXPECT_EQ(pane.recordingsRow()->subtitleText()->text(), "None waiting to upload");
  pending = {"/gone/one"};
  changed();
  EXPECT_TRUE(pane.revealRecordingsButton()->isEnabled());
  EXPECT_EQ(pane.recordingsRow()->subtitleText()->text(), "1 recording · Zero KB");
}

// The services every pane is built from, with nothing behind them.
struct PaneServicesFixture {
  test::LogCapture log;
  MainLoop loop;
  VirtualClock clock;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  struct NoPermissions final : PermissionObserving {
    void startObserving() override {}
    void stopObserving() override {}
  } permissions;
  struct NoReveal final : FileReveal {
    void reveal(const std::vector<std::filesystem::path>&, NotOpened) override {}
  } reveal;
  FakeUpdates updates;
  Published<bool> online{true};
  Published<bool> signedIn{true};
  FakeHotKeyCenter center;
  ShortcutManager manager{*defaults, center, {}};
  struct NoTap final : ShortcutKeyTap {
    void install(Handler) override {}
    void remove() override {}
  } tap;
  ShortcutRecorderMonitor recorder{manager, tap};
  design::RecordingAnnouncer announcer;
  int tourLookups = 0;
  TourWindowController tour{{defaults.get(),
                             [this] {
                               ++tourLookups;
                               return std::optional<std::filesystem::path>();
                             },
                             {},
                             {},
                             {},
                             nullptr,
                             "en"}};
  static std::vector<Subscription> observeNothing(const std::function<void()>&) { return {}; }
  SettingsServices services{.defaults = *defaults,
                            .login = {.isEnabled = [] { return false; }, .setEnabled = [](bool) {}},
                            .permissions = permissions,
                            .permissionRows = [] { return std::vector<QWidget*>{}; },
                            .updates = updates,
                            .isOnline = online,
                            .clock = clock,
                            .shortcuts = manager,
                            .recorder = recorder,
                            .announcer = announcer,
                            .showSuccessToast = [](const std::string&) {},
                            .accountSnapshot = [] { return AccountSnapshot{}; },
                            .accountActions = {},
                            .observeAccount = observeNothing,
                            .reveal = reveal,
                            .advancedActions = {},
                            .observeAdvanced = observeNothing,
                            .reportServices = std::optional(ReportProblemModel::Services{}),
                            .isSignedIn = &signedIn,
                            .tour = &tour,
                            .makeEnvironmentSection = {}};
};

TEST(PaneFactory, EverySectionBuildsItsPaneAndTheAdvancedOneHoldsTheReportFormAndTheTour) {
  PaneServicesFixture f;
  auto& services = f.services;
  int& tourLookups = f.tourLookups;
  const struct {
    SettingsSection section;
    const char* name;
  } panes[] = {
      {SettingsSection::general, "GeneralPane"},     {SettingsSection::recording, "RecordingPane"},
      {SettingsSection::shortcuts, "ShortcutsPane"}, {SettingsSection::account, "AccountPane"},
      {SettingsSection::updates, "UpdatesPane"},     {SettingsSection::advanced, "AdvancedPane"}};
  for (const auto& p : panes) {
    std::unique_ptr<QWidget> pane(makeSettingsPane(p.section, services));
    EXPECT_EQ(pane->objectName(), p.name);
    if (p.section != SettingsSection::advanced) continue;
    EXPECT_NE(pane->findChild<ReportProblemSection*>(), nullptr);
    for (auto* button : pane->findChildren<design::HUDButton*>()) {
      if (button->text() == "Watch the tour") button->click();
    }
    EXPECT_EQ(tourLookups, 1);
  }
}

// The widgets of class T under `root` (the design system's classes have no
// meta-objects of their own, so findChildren would take any widget).
template <typename T>
std::vector<T*> widgetsOf(QWidget* root) {
  std::vector<T*> found;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* t = dynamic_cast<T*>(w)) found.push_back(t);
  return found;
}

// Every pane in the settings window at its size: row titles on one line and
// whole, captions and the report form given the height they need.
TEST(PaneLayout, EveryPaneLaysOutItsRowsWholeInTheWindow) {
  PaneServicesFixture f;
  design::ToastCenter toasts{f.announcer};
  design::HUDContrast contrast{std::make_shared<FakeDisplayOptions>()};
  SettingsWindowController controller{{
      [&](SettingsNavigation& navigation) {
        return makeSettingsWindow(
            navigation, [&](SettingsSection s) { return makeSettingsPane(s, f.services); }, toasts,
            std::make_shared<FakeAppearanceSource>(), f.defaults.get(), contrast);
      },
      [] {},
  }};
  controller.show();
  QWidget& window = *design::standardWindowWidget(*controller.window());
  window.resize(900, 800);
  settle(f.loop);
  for (const auto section :
       {SettingsSection::general, SettingsSection::recording, SettingsSection::shortcuts,
        SettingsSection::account, SettingsSection::updates, SettingsSection::advanced}) {
    controller.navigation().section.set(section);
    settle(f.loop);
    QWidget* pane = settingsViewOf(*controller.window())->pane();
    ASSERT_NE(pane, nullptr);
    const std::string name = std::string(rawValue(section));
    for (auto* row : widgetsOf<design::HUDSettingsRow>(pane)) {
      if (!row->isVisibleTo(pane)) continue;
      design::HUDText* title = row->titleText();
      const std::string text = title->text().toStdString();
      EXPECT_EQ(title->lineCount(title->width()), 1) << name << ": " << text;
      EXPECT_GE(title->width(), title->sizeHint().width()) << name << ": " << text;
      EXPECT_GE(title->height(), title->heightForWidth(title->width())) << name << ": " << text;
      if (design::HUDCaption* subtitle = row->subtitleText()) {
        EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width()))
            << name << ": the caption of " << text << " is cut";
      }
    }
    for (auto* caption : widgetsOf<design::HUDCaption>(pane)) {
      if (!caption->isVisibleTo(pane) || caption->text().isEmpty()) continue;
      EXPECT_GE(caption->height(), caption->heightForWidth(caption->width()))
          << name << ": " << caption->text().toStdString();
    }
    if (section == SettingsSection::advanced) {
      const auto reports = widgetsOf<ReportProblemSection>(pane);
      ASSERT_EQ(reports.size(), 1u);
      ReportProblemSection* report = reports.front();
      EXPECT_GE(report->height(), report->sizeHint().height()) << "the report form shows whole";
      EXPECT_TRUE(report->sendButton()->isVisibleTo(pane));
      EXPECT_GE(report->sendButton()->height(), report->sendButton()->sizeHint().height());
    }
  }
}

TEST(PaneViews, AChangeWhileTheWorkspaceMenuIsOpenRebuildsTheAccountPaneAfterIt) {
  MainLoop loop;
  AccountSnapshot snapshot;
  snapshot.isSignedIn = true;
  snapshot.email = "ada@example.com";
  snapshot.workspaces = {{"t1", "One", true, true}, {"t2", "Two", false, true}};
  std::function<void()> changed;
  QWidget window;
  auto* pane = new AccountPaneView(
      std::make_unique<AccountPaneModel>([&] { return snapshot; }, AccountPaneModel::Actions{}),
      [&](std::function<void()> onChange) {
        changed = std::move(onChange);
        return std::vector<Subscription>{};
      },
      &window);
  window.show();
  settle(loop);
  auto* picker = pane->findChild<design::HUDSelect*>();
  ASSERT_NE(picker, nullptr);
  bool changedInsideMenu = false;
  picker->setMenuObserver([&](QMenu& menu) {
    QMetaObject::invokeMethod(
        &menu,
        [&] {
          snapshot.isOnline = false;
          changed();
          changedInsideMenu = pane->findChild<design::HUDSelect*>() == picker;
          menu.close();
        },
        Qt::QueuedConnection);
  });
  picker->click();
  EXPECT_TRUE(changedInsideMenu) << "the picker stays while its menu runs";
  settle(loop);
  auto* rebuilt = pane->findChild<design::HUDSelect*>();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_FALSE(rebuilt->isEnabled()) << "offline, rebuilt once the menu closed";
}

}  // namespace
}  // namespace quendix::settings
