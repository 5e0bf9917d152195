#include "upload/ui/UploadCardContent.h"

#include <cmath>

namespace quendix {

namespace {

using Kind = UploadCardModel::Phase::Kind;
using ButtonKind = design::HUDButtonStyle::Kind;
using design::HUDIcon;
using design::HUDStatusTone;

constexpr const char* kHideKeeps = UploadCardTexts::hideKeeps;
const std::string kSafe = std::string(" ") + UploadCardTexts::safe;
constexpr const char* kKeptBody =
    " Everything recorded is saved. Upload it, or delete it if you don’t need it.";

CardButton makeButton(std::string title, ButtonKind kind, CardAction action, double height = 30,
                      double horizontalPadding = 12) {
  CardButton button;
  button.title = std::move(title);
  button.kind = kind;
  button.action = action;
  button.height = height;
  button.horizontalPadding = horizontalPadding;
  return button;
}

CardButton primaryButton(std::string title, const UploadCardState& state,
                         std::optional<HUDIcon> glyph = std::nullopt) {
  CardButton button = makeButton(std::move(title), ButtonKind::primary, CardAction::primary);
  button.glyph = glyph;
  button.enabled = !state.primaryDisabledReason.has_value();
  return button;
}

CardButton showInFolder() {
  return makeButton(UploadCardTexts::showFiles, ButtonKind::outline, CardAction::showFiles);
}

CardButton deleteButton() {
  return makeButton("Delete…", ButtonKind::dangerGhost, CardAction::askDelete);
}

void header(UploadCardContent& content, CardStatusMark mark, std::string title,
            std::string closeLabel) {
  content.mark = mark;
  content.title = std::move(title);
  content.closeLabel = std::move(closeLabel);
}

void bodyBlock(UploadCardContent& content, const UploadCardState& state, std::string body,
               bool withNote = true) {
  content.nameLine = state.title;
  content.body = std::move(body);
  if (withNote && state.note) content.captions.push_back(*state.note);
}

void deleteConfirmation(UploadCardContent& content) {
  content.form = UploadCardContent::Form::deleteConfirmation;
  content.title = "Delete this recording?";
  content.body = UploadCardTexts::removed;
  CardButton cancel = makeButton("Cancel", ButtonKind::outline, CardAction::cancelDelete);
  cancel.trailing = true;
  content.buttons = {cancel,
                     makeButton("Delete", ButtonKind::destructive, CardAction::confirmDelete)};
}

void compactRow(UploadCardContent& content, const UploadCardState& state) {
  content.form = UploadCardContent::Form::compact;
  content.paddingTop = content.paddingBottom = 10;
  content.mark = CardStatusMark{HUDStatusTone::ok, HUDIcon::check};
  content.title = "Uploaded";
  content.compactName = state.title;
  content.closeLabel = "Close";
}

// Said under the body where the user asked, with the way on: the link to
// copy, or the folder's path.
void notOpenedContent(UploadCardContent& content, const UploadCardModel::NotOpened& notOpened) {
  using NotOpened = UploadCardModel::NotOpened;
  if (notOpened.kind == NotOpened::Kind::folder) {
    content.captions.push_back(UploadCardTexts::noFileManager + notOpened.folder);
    return;
  }
  content.captions.push_back(UploadCardTexts::noBrowser);
  content.buttons.push_back(makeButton("Copy link", ButtonKind::outline, CardAction::copyLink));
}

void phaseContent(UploadCardContent& content, const UploadCardState& state) {
  const auto& phase = state.phase;
  const CardStatusMark warn{HUDStatusTone::warn, HUDIcon::exclamationMark};
  const CardStatusMark info{HUDStatusTone::info, HUDIcon::infoMark};
  switch (phase.kind()) {
    case Kind::uploading: {
      content.title = "Uploading";
      content.titleIsHeading = false;
      CardButton hide = makeButton("Hide", ButtonKind::ghost, CardAction::hide, 26, 8);
      hide.toolTip = "Hide (the upload continues)";
      content.headerButton = hide;
      content.nameLine = state.title;
      content.progress = phase.progress();
      content.progressValue = uploadPercentText(phase.progress());
      content.progressLine =
          phase.detail() ? content.progressValue + " · " + *phase.detail() : content.progressValue;
      content.destination = state.destination;
      content.strongCaptions = true;
      if (state.isSlow) {
        content.captions.push_back(
            "Your connection is slow. You can keep working; we’ll finish in the background.");
      }
      if (state.note) content.captions.push_back(*state.note);
      return;
    }
    case Kind::saving:
      content.spinner = true;
      content.title = "Saving";
      content.titleIsHeading = false;
      content.nameLine = state.title;
      return;
    case Kind::waiting:
      header(content, {HUDStatusTone::muted, HUDIcon::clock}, "Waiting to upload", kHideKeeps);
      bodyBlock(content, state, "It uploads when the current upload finishes.", false);
      return;
    case Kind::paused:
    case Kind::failed:
      header(content, warn,
             phase.kind() == Kind::paused ? "Upload paused" : "Couldn’t upload this recording",
             kHideKeeps);
      bodyBlock(content, state, phase.reason() + kSafe);
      content.buttons = {primaryButton("Try again", state)};
      content.moreButton = true;
      content.disabledReason = state.primaryDisabledReason;
      return;
    case Kind::rejected: {
      header(content, warn, "Couldn’t upload this recording", kHideKeeps);
      bodyBlock(content, state, phase.reason() + kSafe);
      content.buttons = {showInFolder(), deleteButton()};
      content.moreButton = true;
      return;
    }
    case Kind::signedOut:
      header(content, info, "Sign in to upload", kHideKeeps);
      bodyBlock(content, state, UploadCardTexts::safe);
      content.buttons = {primaryButton("Sign in", state)};
      content.moreButton = true;
      content.disabledReason = state.primaryDisabledReason;
      return;
    case Kind::stoppedEarly:
    case Kind::recovered:
      header(content, info, "We kept your recording", kHideKeeps);
      bodyBlock(content, state,
                phase.kind() == Kind::stoppedEarly
                    ? phase.reason() + kKeptBody
                    : std::string("Quendix closed before the recording finished.") + kKeptBody);
      content.buttons = {primaryButton("Upload", state, HUDIcon::upload), showInFolder(),
                         deleteButton()};
      content.disabledReason = state.primaryDisabledReason;
      return;
    case Kind::done: {
      header(content, {HUDStatusTone::ok, HUDIcon::check}, "Uploaded", "Close");
      bodyBlock(content, state,
                state.openedInBrowser ? "Quendix is preparing it in your workspace. We opened it "
                                        "in your browser."
                                      : "Quendix is preparing it in your workspace.");
      if (!state.openedInBrowser) {
        CardButton open = makeButton("Open in Quendix", ButtonKind::primary, CardAction::open);
        open.glyph = HUDIcon::external;
        content.buttons = {open};
      }
      return;
    }
  }
}

}  // namespace

UploadCardState UploadCardState::of(const UploadCardModel& model) {
  UploadCardState state;
  state.phase = model.phase.value();
  state.title = model.title.value();
  state.destination = model.destination.value();
  state.note = model.note.value();
  state.isSlow = model.isSlow.value();
  state.isConfirmingDelete = model.isConfirmingDelete.value();
  state.primaryDisabledReason = model.primaryDisabledReason.value();
  state.openedInBrowser = model.openedInBrowser.value();
  state.isCompact = model.isCompact.value();
  state.notOpened = model.notOpened.value();
  return state;
}

std::string uploadPercentText(double progress) {
  const double percent = std::isfinite(progress) ? std::round(progress * 100) : 0;
  return std::to_string(static_cast<long long>(percent)) + "%";
}

UploadCardContent uploadCardContent(const UploadCardState& state) {
  UploadCardContent content;
  content.accessibilityLabel = state.title;
  if (state.isConfirmingDelete) {
    deleteConfirmation(content);
  } else if (state.isCompact && state.phase.kind() == Kind::done) {
    compactRow(content, state);
  } else {
    phaseContent(content, state);
    if (state.notOpened) notOpenedContent(content, *state.notOpened);
  }
  return content;
}

bool onlyProgressChanged(const UploadCardContent& shown, const UploadCardContent& next) {
  if (!shown.progress || !next.progress) return false;
  UploadCardContent a = shown;
  UploadCardContent b = next;
  for (auto* content : {&a, &b}) {
    content->progress = 0.0;
    content->progressLine.clear();
    content->progressValue.clear();
  }
  return a == b;
}

std::optional<CardAction> actionForKey(const UploadCardContent& content, CardKey key) {
  using Form = UploadCardContent::Form;
  switch (key) {
    case CardKey::escape:
      if (content.form == Form::deleteConfirmation) return CardAction::cancelDelete;
      if (content.closeLabel || content.headerButton) return CardAction::hide;
      return std::nullopt;
    case CardKey::returnKey:
      if (content.form == Form::deleteConfirmation) return CardAction::cancelDelete;
      for (const auto& button : content.buttons) {
        if (button.kind == ButtonKind::primary) {
          if (!button.enabled) return std::nullopt;
          return button.action;
        }
      }
      return std::nullopt;
    case CardKey::copy:
      if (content.form == Form::compact) return CardAction::copyLink;
      return std::nullopt;
  }
  return std::nullopt;
}

std::vector<CardMenuEntry> moreMenuEntries(Kind phase) {
  std::vector<CardMenuEntry> entries;
  if (phase != Kind::rejected) {
    entries.push_back({UploadCardTexts::showFiles, CardAction::showFiles, false, false});
  }
  entries.push_back({"Copy details", CardAction::copyDetails, false, false});
  switch (phase) {
    case Kind::paused:
    case Kind::failed:
    case Kind::stoppedEarly:
    case Kind::signedOut:
    case Kind::recovered:
    case Kind::waiting:
      entries.push_back({"", std::nullopt, true, false});
      entries.push_back({"Delete recording…", CardAction::askDelete, false, true});
      break;
    case Kind::uploading:
    case Kind::saving:
    case Kind::done:
    case Kind::rejected:
      break;
  }
  return entries;
}

MenuPoint moreMenuPoint(double anchorWidth, bool rightToLeft) {
  return {rightToLeft ? anchorWidth : 0.0, 34.0};
}

void performCardAction(UploadCardModel& model, CardAction action) {
  switch (action) {
    case CardAction::primary:
      model.onPrimary();
      return;
    case CardAction::open:
      model.onOpen();
      return;
    case CardAction::copyLink:
      model.onCopyLink();
      return;
    case CardAction::hide:
      model.onHide();
      return;
    case CardAction::showFiles:
      model.onShowFiles();
      return;
    case CardAction::copyDetails:
      model.onCopyDetails();
      return;
    case CardAction::askDelete:
      model.isConfirmingDelete.set(true);
      return;
    case CardAction::cancelDelete:
      model.isConfirmingDelete.set(false);
      return;
    case CardAction::confirmDelete:
      model.isConfirmingDelete.set(false);
      model.onDelete();
      return;
    case CardAction::more:
      return;  // the view opens its menu
  }
}

}  // namespace quendix
