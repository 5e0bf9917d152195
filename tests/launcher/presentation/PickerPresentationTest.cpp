#include <gtest/gtest.h>

#include "launcher/presentation/PickerPresentation.h"

namespace quendix::launcher {
namespace {

PickerWindow window(std::uint32_t id, std::string title, std::optional<std::string> tag = {},
                    bool blocked = false) {
  return {id, std::move(title), "800 \u00D7 600", std::move(tag), blocked};
}

TEST(PickerPresentationTest, CountsAndReturn) {
  const std::vector<PickerApp> apps = {
      {1, "Notes", nullptr, {window(10, "A"), window(11, "B")}, 10},
      {2, "Mail", nullptr, {window(20, "Inbox")}, 20}};
  EXPECT_EQ(pickerWindowTotal(apps), 3u);
  EXPECT_EQ(windowCountText(pickerWindowTotal({})), "0 windows");
  EXPECT_EQ(windowCountText(1), "1 window");

  EXPECT_EQ(pickerReturn(std::nullopt, std::nullopt), PickerReturn{});
  EXPECT_EQ(pickerReturn(std::nullopt, 7u), (PickerReturn{PickerReturn::Kind::start, 7}));
  EXPECT_EQ(pickerReturn(9u, 7u), (PickerReturn{PickerReturn::Kind::choose, 9}));

  LauncherWindowCard card{7, "Notes", "A", "1 \u00D7 1", nullptr, false};
  EXPECT_FALSE(pickerChosenWindowID(card)) << "a window the launcher put there is not picked";
  EXPECT_EQ(pickerFooterText(card).substr(0, 7), "Nothing");
  card.isChosen = true;
  EXPECT_EQ(pickerChosenWindowID(card), 7u);
  EXPECT_EQ(pickerFooterText(card),
            "Notes \u00B7 A is in front and outlined. Press Enter to record it.");
}

TEST(PickerPresentationTest, ApplicationRows) {
  PickerVisibleApp single{{2, "Mail", nullptr, {window(20, "Inbox", "Minimised")}, 20},
                          {window(20, "Inbox", "Minimised")},
                          true};
  auto mail = pickerAppRow(single, 20u, std::nullopt);
  EXPECT_FALSE(pickerShownOpen(single)) << "one window never opens";
  EXPECT_FALSE(mail.hasDisclosure);
  EXPECT_EQ(mail.name, "Inbox") << "a single window is named by its title";
  EXPECT_EQ(mail.detail, "Mail \u00B7 Minimised");
  EXPECT_EQ(mail.trailing, "800 \u00D7 600");
  EXPECT_EQ(mail.spokenLabel, "Mail, Inbox, 800 \u00D7 600");
  EXPECT_EQ(mail.spokenHint, "Records this window");
  EXPECT_TRUE(mail.selected);

  PickerApp notes{1, "Notes", nullptr, {window(10, "A"), window(11, "B")}, 11};
  PickerVisibleApp closed{notes, notes.windows, false};
  auto row = pickerAppRow(closed, std::nullopt, 10u);
  EXPECT_EQ(row.name, "Notes");
  EXPECT_EQ(row.detail, "B") << "the best window's title";
  EXPECT_EQ(row.trailing, "2 windows");
  EXPECT_EQ(row.spokenLabel, "Notes, B, 2 windows");
  EXPECT_EQ(row.spokenHint, "Records its front window");
  EXPECT_EQ(row.disclosureSpokenLabel, "Show Notes windows");
  EXPECT_FALSE(row.selected) << "nothing highlighted";
  EXPECT_TRUE(row.holdsChosen);

  PickerVisibleApp open{notes, {window(11, "B")}, true};
  row = pickerAppRow(open, 11u, 10u);
  EXPECT_TRUE(pickerShownOpen(open));
  EXPECT_EQ(row.disclosureSpokenLabel, "Hide Notes windows");
  EXPECT_FALSE(row.selected) << "an open application's windows carry the highlight";
  EXPECT_FALSE(row.holdsChosen);

  PickerApp untitled{3, "Display-im6.q16", nullptr, {window(30, "")}, 30};
  row = pickerAppRow({untitled, untitled.windows, false}, std::nullopt, std::nullopt);
  EXPECT_EQ(row.name, "Display-im6.q16") << "a window without a title keeps its application's name";

  notes.bestWindowID.reset();
  row = pickerAppRow({notes, notes.windows, false}, 11u, std::nullopt);
  EXPECT_FALSE(row.enabled);
  EXPECT_FALSE(row.selected);
}

TEST(PickerPresentationTest, WindowAndLastUsedRowsAndEmptyState) {
  auto blocked = pickerWindowRow(window(5, "Film", "Full screen elsewhere", true), 5u, 6u);
  EXPECT_FALSE(blocked.enabled);
  EXPECT_EQ(blocked.opacity, 0.5);
  EXPECT_TRUE(blocked.selected);
  EXPECT_FALSE(blocked.chosen);
  EXPECT_EQ(blocked.spokenLabel, "Film, Full screen elsewhere, 800 \u00D7 600");
  auto chosen = pickerWindowRow(window(6, "Doc"), std::nullopt, 6u);
  EXPECT_TRUE(chosen.chosen);
  EXPECT_TRUE(chosen.selected);
  EXPECT_EQ(chosen.spokenLabel, "Doc, 800 \u00D7 600");

  PickerLastUsed last{6, "Doc", "Writer", "800 \u00D7 600", true, nullptr};
  auto lastRow = pickerLastUsedRow(last, std::nullopt, 6u);
  EXPECT_TRUE(lastRow.selected);
  EXPECT_EQ(lastRow.caption, "Writer \u00B7 same title and size as last time");
  EXPECT_EQ(lastRow.spokenLabel, "Last used: Writer, Doc, 800 \u00D7 600");
  last.sameSize = false;
  EXPECT_EQ(pickerLastUsedRow(last, std::nullopt, std::nullopt).caption,
            "Writer \u00B7 same title as last time");

  EXPECT_EQ(pickerEmptyState(true, " zz ").title, "No apps or windows match \u201C zz \u201D")
      << "quoted as typed";
  EXPECT_EQ(pickerEmptyState(false, "  ").title, "No windows to record");
  EXPECT_TRUE(pickerEmptyState(false, "  ").showsClearSearch);
  EXPECT_FALSE(pickerEmptyState(false, "").showsClearSearch);

  EXPECT_EQ(pickerListContent(true, false, false), PickerListContent::findingWindows);
  EXPECT_EQ(pickerListContent(true, true, true), PickerListContent::apps)
      << "a refresh keeps the list";
  EXPECT_EQ(pickerListContent(false, true, false), PickerListContent::empty);
}

}  // namespace
}  // namespace quendix::launcher
