#include <gtest/gtest.h>

#include <cmath>

#include "upload/ui/UploadCardContent.h"

namespace quendix {
namespace {

using Phase = UploadCardModel::Phase;
using Kind = Phase::Kind;
using Form = UploadCardContent::Form;
using design::HUDIcon;
using design::HUDStatusTone;
using ButtonKind = design::HUDButtonStyle::Kind;

constexpr const char* kHideKeeps = "Hide (the recording stays on this computer)";

UploadCardState stateIn(Phase phase) {
  UploadCardState state;
  state.phase = std::move(phase);
  state.title = "Design review";
  state.note = "Stopped at the 60-minute limit.";
  return state;
}

std::vector<std::string> titles(const std::vector<CardButton>& buttons) {
  std::vector<std::string> result;
  for (const auto& button : buttons) result.push_back(button.title);
  return result;
}

TEST(UploadCardContent, EachPhaseShowsItsHeaderBodyAndButtons) {
  struct Case {
    Phase phase;
    std::optional<CardStatusMark> mark;
    std::string title;
    std::optional<std::string> closeLabel;
    std::optional<std::string> body;
    std::vector<std::string> buttons;
    bool more;
    bool showsNote;
  };
  const CardStatusMark warn{HUDStatusTone::warn, HUDIcon::exclamationMark};
  const CardStatusMark info{HUDStatusTone::info, HUDIcon::infoMark};
  const std::string kept =
      " Everything recorded is saved. Upload it, or delete it if you don’t need it.";
  const Case cases[] = {
      {Phase::waiting(),
       CardStatusMark{HUDStatusTone::muted, HUDIcon::clock},
       "Waiting to upload",
       kHideKeeps,
       "It uploads when the current upload finishes.",
       {},
       false,
       false},
      {Phase::paused("You’re offline."),
       warn,
       "Upload paused",
       kHideKeeps,
       "You’re offline. Your recording is safe on this computer.",
       {"Try again"},
       true,
       true},
      {Phase::failed("The service refused it."),
       warn,
       "Couldn’t upload this recording",
       kHideKeeps,
       "The service refused it. Your recording is safe on this computer.",
       {"Try again"},
       true,
       true},
      {Phase::rejected("Too large."),
       warn,
       "Couldn’t upload this recording",
       kHideKeeps,
       "Too large. Your recording is safe on this computer.",
       {"Show in Folder", "Delete…"},
       true,
       true},
      {Phase::signedOut(),
       info,
       "Sign in to upload",
       kHideKeeps,
       "Your recording is safe on this computer.",
       {"Sign in"},
       true,
       true},
      {Phase::stoppedEarly("The display went away."),
       info,
       "We kept your recording",
       kHideKeeps,
       "The display went away." + kept,
       {"Upload", "Show in Folder", "Delete…"},
       false,
       true},
      {Phase::recovered(),
       info,
       "We kept your recording",
       kHideKeeps,
       "Quendix closed before the recording finished." + kept,
       {"Upload", "Show in Folder", "Delete…"},
       false,
       true},
      {Phase::done(),
       CardStatusMark{HUDStatusTone::ok, HUDIcon::check},
       "Uploaded",
       "Close",
       "Quendix is preparing it in your workspace.",
       {"Open in Quendix"},
       false,
       true},
      {Phase::saving(), std::nullopt, "Saving", std::nullopt, std::nullopt, {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const auto content = uploadCardContent(stateIn(c.phase));
    EXPECT_EQ(content.form, Form::phase);
    EXPECT_EQ(content.paddingTop, 14);
    EXPECT_EQ(content.mark, c.mark);
    EXPECT_EQ(content.title, c.title);
    EXPECT_EQ(content.closeLabel, c.closeLabel);
    EXPECT_EQ(content.body, c.body);
    EXPECT_EQ(content.nameLine, std::optional<std::string>("Design review"));
    EXPECT_EQ(titles(content.buttons), c.buttons);
    EXPECT_EQ(content.moreButton, c.more);
    EXPECT_EQ(content.captions.size(), c.showsNote ? 1u : 0u);
    EXPECT_EQ(content.accessibilityLabel, "Design review");
  }
  EXPECT_TRUE(uploadCardContent(stateIn(Phase::saving())).spinner);
}

TEST(UploadCardContent, UploadingShowsProgressLineDestinationAndStrongCaptions) {
  struct Case {
    Phase phase;
    std::optional<std::string> destination;
    bool slow;
    std::string line;
    std::string spoken;
    size_t captions;
  };
  const Case cases[] = {
      {Phase::uploading(0.5, std::nullopt), std::nullopt, false, "50%", "50%", 1},
      {Phase::uploading(0.426, "about 1 min left"), "Team › Launch", true, "43% · about 1 min left",
       "43%", 2},
      {Phase::uploading(NAN, std::nullopt), std::nullopt, false, "0%", "0%", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto state = stateIn(c.phase);
    state.destination = c.destination;
    state.isSlow = c.slow;
    const auto content = uploadCardContent(state);
    EXPECT_EQ(content.title, "Uploading");
    EXPECT_FALSE(content.titleIsHeading);
    EXPECT_FALSE(content.mark.has_value());
    EXPECT_FALSE(content.closeLabel.has_value());
    ASSERT_TRUE(content.headerButton.has_value());
    EXPECT_EQ(content.headerButton->title, "Hide");
    EXPECT_EQ(content.headerButton->toolTip,
              std::optional<std::string>("Hide (the upload continues)"));
    EXPECT_EQ(content.progressLine, c.line);
    EXPECT_EQ(content.progressValue, c.spoken);
    EXPECT_EQ(content.destination, c.destination);
    EXPECT_EQ(content.captions.size(), c.captions);
    EXPECT_EQ(content.captions.back(), "Stopped at the 60-minute limit.");
    EXPECT_TRUE(content.strongCaptions);
    EXPECT_EQ(actionForKey(content, CardKey::escape), CardAction::hide);
  }
  // Out-of-range fractions reach the track unchanged; the track clamps.
  EXPECT_EQ(uploadCardContent(stateIn(Phase::uploading(1.7, std::nullopt))).progress, 1.7);
}

TEST(UploadCardContent, DoneIsCompactOnlyWhenAskedAndDropsItsButtonAfterTheBrowser) {
  auto state = stateIn(Phase::done());
  state.isCompact = true;
  auto compact = uploadCardContent(state);
  EXPECT_EQ(compact.form, Form::compact);
  EXPECT_EQ(compact.paddingTop, 10);
  EXPECT_EQ(compact.paddingBottom, 10);
  EXPECT_EQ(compact.mark, (CardStatusMark{HUDStatusTone::ok, HUDIcon::check}));
  EXPECT_EQ(compact.title, "Uploaded");
  EXPECT_EQ(compact.compactName, "Design review");
  EXPECT_EQ(compact.closeLabel, std::optional<std::string>("Close"));
  EXPECT_EQ(actionForKey(compact, CardKey::copy), CardAction::copyLink);
  EXPECT_EQ(actionForKey(compact, CardKey::escape), CardAction::hide);
  EXPECT_EQ(actionForKey(compact, CardKey::returnKey), std::nullopt);

  auto paused = stateIn(Phase::paused("Offline."));
  paused.isCompact = true;
  EXPECT_EQ(uploadCardContent(paused).form, Form::phase);
  EXPECT_EQ(uploadCardContent(paused).paddingTop, 14);

  state.isCompact = false;
  state.openedInBrowser = true;
  const auto opened = uploadCardContent(state);
  EXPECT_EQ(opened.body, std::optional<std::string>(
                             "Quendix is preparing it in your workspace. We opened it in your "
                             "browser."));
  EXPECT_TRUE(opened.buttons.empty());
  EXPECT_EQ(actionForKey(opened, CardKey::returnKey), std::nullopt);
  EXPECT_EQ(actionForKey(uploadCardContent(stateIn(Phase::done())), CardKey::returnKey),
            CardAction::open);
}

TEST(UploadCardContent, DisabledPrimaryShowsItsReasonAndIgnoresReturn) {
  for (auto phase : {Phase::paused("x"), Phase::signedOut(), Phase::recovered()}) {
    auto state = stateIn(phase);
    EXPECT_EQ(actionForKey(uploadCardContent(state), CardKey::returnKey), CardAction::primary);
    state.primaryDisabledReason = "Another account is signed in.";
    const auto content = uploadCardContent(state);
    EXPECT_FALSE(content.buttons.front().enabled);
    EXPECT_EQ(content.disabledReason, state.primaryDisabledReason);
    EXPECT_EQ(actionForKey(content, CardKey::returnKey), std::nullopt);
  }
}

TEST(UploadCardContent, DeleteConfirmationReplacesAnyPhaseAndAnswersReturnAndEscape) {
  UploadCardModel model("rec-1", Phase::uploading(0.3, std::nullopt), "Design review",
                        std::nullopt);
  int deletes = 0, hides = 0;
  model.onDelete = [&] {
    EXPECT_FALSE(model.isConfirmingDelete.value());
    ++deletes;
  };
  model.onHide = [&] { ++hides; };

  performCardAction(model, CardAction::askDelete);
  auto content = uploadCardContent(UploadCardState::of(model));
  EXPECT_EQ(content.form, Form::deleteConfirmation);
  EXPECT_EQ(content.title, "Delete this recording?");
  EXPECT_EQ(content.body,
            std::optional<std::string>("It’s removed from this computer and can’t be recovered."));
  EXPECT_EQ(titles(content.buttons), (std::vector<std::string>{"Cancel", "Delete"}));
  EXPECT_EQ(content.buttons[1].kind, ButtonKind::destructive);
  EXPECT_FALSE(content.progress.has_value());

  // Return is the safe answer, and so is Escape: neither hides the card.
  for (auto key : {CardKey::returnKey, CardKey::escape}) {
    model.isConfirmingDelete.set(true);
    auto action = actionForKey(uploadCardContent(UploadCardState::of(model)), key);
    ASSERT_TRUE(action.has_value());
    performCardAction(model, *action);
    EXPECT_FALSE(model.isConfirmingDelete.value());
  }
  EXPECT_EQ(hides, 0);
  EXPECT_EQ(deletes, 0);
  // Cancelling returns to the progress as it is now.
  model.phase.set(Phase::uploading(0.8, std::nullopt));
  EXPECT_EQ(uploadCardContent(UploadCardState::of(model)).progressLine, "80%");

  model.isConfirmingDelete.set(true);
  performCardAction(model, CardAction::confirmDelete);
  EXPECT_EQ(deletes, 1);
}

TEST(UploadCardContent, MoreMenuEntriesFollowThePhase) {
  const std::vector<CardMenuEntry> withDelete = {
      {"Show in Folder", CardAction::showFiles, false, false},
      {"Copy details", CardAction::copyDetails, false, false},
      {"", std::nullopt, true, false},
      {"Delete recording…", CardAction::askDelete, false, true}};
  const std::vector<CardMenuEntry> plain = {
      {"Show in Folder", CardAction::showFiles, false, false},
      {"Copy details", CardAction::copyDetails, false, false}};
  const std::pair<Kind, std::vector<CardMenuEntry>> cases[] = {
      {Kind::paused, withDelete},
      {Kind::failed, withDelete},
      {Kind::stoppedEarly, withDelete},
      {Kind::signedOut, withDelete},
      {Kind::recovered, withDelete},
      {Kind::waiting, withDelete},
      {Kind::uploading, plain},
      {Kind::saving, plain},
      {Kind::done, plain},
      {Kind::rejected, {{"Copy details", CardAction::copyDetails, false, false}}},
  };
  for (const auto& [kind, entries] : cases) {
    EXPECT_EQ(moreMenuEntries(kind), entries) << static_cast<int>(kind);
  }
  EXPECT_EQ(moreMenuPoint(80, false).x, 0);
  EXPECT_EQ(moreMenuPoint(80, true).x, 80);
  EXPECT_EQ(moreMenuPoint(80, true).y, 34);
}

TEST(UploadCardContent, ActionsReachTheModelsCallbacks) {
  UploadCardModel model("rec-1", Phase::done(), "Design review", std::nullopt);
  std::vector<std::string> calls;
  model.onPrimary = [&] { calls.push_back("primary"); };
  model.onOpen = [&] { calls.push_back("open"); };
  model.onCopyLink = [&] { calls.push_back("copyLink"); };
  model.onHide = [&] { calls.push_back("hide"); };
  model.onShowFiles = [&] { calls.push_back("showFiles"); };
  model.onCopyDetails = [&] { calls.push_back("copyDetails"); };
  for (auto action : {CardAction::primary, CardAction::open, CardAction::copyLink, CardAction::hide,
                      CardAction::showFiles, CardAction::copyDetails, CardAction::more}) {
    performCardAction(model, action);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"primary", "open", "copyLink", "hide", "showFiles",
                                             "copyDetails"}));
}

}  // namespace
}  // namespace quendix
