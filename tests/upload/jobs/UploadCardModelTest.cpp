#include <gtest/gtest.h>

#include <cmath>

#include "upload/jobs/UploadCardModel.h"

namespace quendix {
namespace {

using Phase = UploadCardModel::Phase;

TEST(UploadCardModel, StartsQuietWithTheGivenValues) {
  UploadCardModel card("rec-1", Phase::saving(), "Recording", "Team \u203A Project");
  EXPECT_EQ(card.phase.value(), Phase::saving());
  EXPECT_EQ(card.title.value(), "Recording");
  EXPECT_EQ(card.destination.value(), std::optional<std::string>("Team \u203A Project"));
  EXPECT_EQ(card.note.value(), std::nullopt);
  EXPECT_EQ(card.primaryDisabledReason.value(), std::nullopt);
  for (const auto* flag : {&card.isSlow, &card.isConfirmingDelete, &card.linkCopied,
                           &card.openedInBrowser, &card.isCompact}) {
    EXPECT_FALSE(flag->value());
  }
  for (const auto* action : {&card.onPrimary, &card.onOpen, &card.onCopyLink, &card.onHide,
                             &card.onShowFiles, &card.onCopyDetails, &card.onDelete}) {
    (*action)();
  }
}

TEST(UploadCardModel, PhasesAreEqualOnlyWithTheSameCaseAndValues) {
  struct Case {
    Phase a;
    Phase b;
    bool equal;
  };
  const Case cases[] = {
      {Phase::uploading(0.5, std::nullopt), Phase::uploading(0.5, std::nullopt), true},
      {Phase::uploading(0.5, std::nullopt), Phase::uploading(0.5, "about 2 min left"), false},
      {Phase::uploading(NAN, std::nullopt), Phase::uploading(NAN, std::nullopt), false},
      {Phase::paused("Offline."), Phase::failed("Offline."), false},
      {Phase::rejected("No."), Phase::rejected("No."), true},
      {Phase::stoppedEarly("a"), Phase::stoppedEarly("b"), false},
      {Phase::done(), Phase::done(), true},
      {Phase::saving(), Phase::waiting(), false},
      {Phase::signedOut(), Phase::recovered(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.a == c.b, c.equal);
}

TEST(UploadCardModel, EveryWriteNotifiesAndTouchesOnlyItsField) {
  UploadCardModel card("rec-1", Phase::uploading(0.3, std::nullopt), "Recording", std::nullopt);
  int changes = 0;
  auto sub = card.isConfirmingDelete.subscribeToChanges([&](const bool&) { ++changes; });
  card.isConfirmingDelete.set(true);
  card.isConfirmingDelete.set(true);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(card.phase.value(), Phase::uploading(0.3, std::nullopt));
}

}  // namespace
}  // namespace quendix
