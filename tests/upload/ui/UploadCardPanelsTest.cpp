#include <gtest/gtest.h>

#include <set>

#include "design/panels/fake/FakePanelWindow.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "upload/ui/UploadCardPanels.h"

namespace quendix {
namespace {

using design::DSHUDPanel;
using design::FakePanelWindow;

class UploadCardPanelsTest : public ::testing::Test {
 protected:
  UploadCardPanelsTest() {
    options_->setReduceMotion(true);
    screens_.all = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1050}},
                    {{1920, 0, 1280, 800}, {1920, 0, 1280, 780}}};
    UploadCardPanels::Dependencies deps;
    deps.screens = &screens_;
    deps.trayIconFrame = [this] { return tray_; };
    deps.makeCardPanel = [this](const std::string& id) { return makePanel(id, 90); };
    deps.makeNoticePanel = [this](const std::string& text) { return makePanel(text, 44); };
    deps.jobExists = [this](const std::string& id) { return jobs_.contains(id); };
    deps.relayout = [this] { ++relayouts_; };
    deps.support = &support_;
    panels_ = UploadCardPanels::make(std::move(deps));
  }

  std::shared_ptr<DSHUDPanel> makePanel(const std::string& name, double height) {
    auto window = std::make_shared<FakePanelWindow>();
    window->fitting = Size{360, height};
    windows_[name] = window;
    made_.push_back(name);
    return std::make_shared<DSHUDPanel>(window, DSHUDPanel::options(DSHUDPanel::Kind::uploadCard));
  }

  MainLoop loop_;
  VirtualClock clock_;
  ScopedClock scoped_{clock_};
  std::shared_ptr<FakeDisplayOptions> options_ = std::make_shared<FakeDisplayOptions>();
  design::HUDPanelSupport support_{options_};
  design::FixedScreens screens_;
  std::optional<BottomLeftOriginRect> tray_ = BottomLeftOriginRect{3170, 778, 22, 22};
  std::set<std::string> jobs_ = {"a", "b", "c", "d"};
  // Kept by the test: the panels let go of a notice they replace.
  std::map<std::string, std::shared_ptr<FakePanelWindow>> windows_;
  std::vector<std::string> made_;
  int relayouts_ = 0;
  std::shared_ptr<UploadCardPanels> panels_;
};

TEST_F(UploadCardPanelsTest, CardsStandInAColumnOnTheTraysScreenWithoutTakingFocus) {
  panels_->layout({"a", "b", "c", "d"});
  EXPECT_EQ(made_, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(windows_["a"]->frame(), (BottomLeftOriginRect{2828, 678, 360, 90}));
  EXPECT_EQ(windows_["b"]->frame(), (BottomLeftOriginRect{2828, 580, 360, 90}));
  EXPECT_EQ(windows_["c"]->frame(), (BottomLeftOriginRect{2828, 482, 360, 90}));
  for (const auto& id : {"a", "b", "c"}) {
    EXPECT_TRUE(panels_->isOnScreen(id));
    EXPECT_FALSE(windows_[id]->isKey);
  }

  // A card grows: the column follows at the next layout.
  windows_["a"]->fitting = Size{360, 120};
  panels_->layout({"a", "b"});
  EXPECT_EQ(windows_["b"]->frame().maxY(), 780 - 12 - 120 - 8);
  EXPECT_FALSE(panels_->isOnScreen("c"));  // hidden, kept
  ASSERT_NE(panels_->panel("c"), nullptr);

  // A live recording shows none; a removed job's panel goes for good.
  jobs_.erase("b");
  panels_->layout({});
  for (const auto& id : {"a", "c"}) EXPECT_FALSE(panels_->isOnScreen(id));
  EXPECT_EQ(panels_->panel("b"), nullptr);
  panels_->layout({"a", "c"});
  EXPECT_TRUE(panels_->isOnScreen("a"));
  EXPECT_EQ(made_.size(), 3u);
}

TEST_F(UploadCardPanelsTest, WithoutAScreenNothingIsPlaced) {
  screens_.all.clear();
  panels_->layout({"a"});
  EXPECT_TRUE(made_.empty());
}

TEST_F(UploadCardPanelsTest, TheNoticeLastsThreeSecondsAndASecondReplacesIt) {
  panels_->showNotice("That was too short to save.");
  auto first = windows_["That was too short to save."];
  EXPECT_EQ(first->frame(), (BottomLeftOriginRect{2828, 724, 360, 44}));
  clock_.advance(std::chrono::seconds(2));
  loop_.runPending();
  panels_->showNotice("Again.");
  EXPECT_FALSE(first->isVisible());
  clock_.advance(std::chrono::seconds(2));
  loop_.runPending();
  ASSERT_NE(panels_->noticePanel(), nullptr);
  EXPECT_TRUE(windows_["Again."]->isVisible());
  clock_.advance(std::chrono::seconds(1));
  loop_.runPending();
  EXPECT_EQ(panels_->noticePanel(), nullptr);
  EXPECT_FALSE(windows_["Again."]->isVisible());
}

}  // namespace
}  // namespace quendix
