#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "design/widgets/Select.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "settings/widgets/EnvironmentSection.h"

namespace quendix::settings {
namespace {

TEST(EnvironmentSectionTest, PickingFromTheMenuStoresAndPostsAndShowsTheTitle) {
  auto defaults = UserDefaults::inMemory();
  defaults->set(EnvironmentSwitch::kEnvironmentKey, "custom");  // while no domain is set
  NotificationCenter center;
  int posts = 0;
  auto sub = center.observe(EnvironmentSwitch::kChangedNotification, [&](const auto&) { ++posts; });
  EnvironmentSection section(std::make_unique<EnvironmentSwitch>(*defaults, center, "127.0.0.1:8787"));
  section.show();
  EXPECT_EQ(section.shownOptions(), (std::vector<std::string>{"production", "local"}));
  // Every title fits whole: the select is as wide as the longest needs.
  const auto fitsWhole = [&](const std::string& title) {
    section.select()->setCurrent(QString::fromStdString(title), std::nullopt);
    return section.select()->width() >= section.select()->sizeHint().width();
  };
  EXPECT_GE(section.select()->width(), 220);
  EXPECT_TRUE(fitsWhole("Development (127.0.0.1:8787)"));

  QStringList titles;
  auto pick = [&](int index) {
    section.select()->setMenuObserver([&, index](QMenu& menu) {
      QTimer::singleShot(0, &menu, [&, index] {
        titles.clear();
        for (auto* action : menu.actions()) titles << action->text();
        menu.setActiveAction(menu.actions()[index]);
        QTest::keyClick(&menu, Qt::Key_Return);
      });
    });
    section.select()->click();
  };
  pick(0);
  EXPECT_EQ(titles, (QStringList{"Production", "Development (127.0.0.1:8787)"}));
  EXPECT_EQ(defaults->stringForKey(EnvironmentSwitch::kEnvironmentKey), "production");
  EXPECT_EQ(posts, 1);
  pick(0);  // the same value again
  EXPECT_EQ(posts, 2);

  defaults->set(EnvironmentSwitch::kCustomDomainKey, "dev.example.org");
  section.refresh();
  pick(2);
  EXPECT_EQ(titles.last(), "Custom (dev.example.org)");
  EXPECT_EQ(section.model().environment(), "custom");
  EXPECT_EQ(posts, 3);
}

}  // namespace
}  // namespace quendix::settings
