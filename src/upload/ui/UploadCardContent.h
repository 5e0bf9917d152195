#pragma once

#include <optional>
#include <string>
#include <vector>

#include "design/HUDButtonStyle.h"
#include "design/HUDIcon.h"
#include "design/StatusMark.h"
#include "upload/jobs/UploadCardModel.h"

namespace quendix {

// What one upload card draws, decided from its model alone: the view keeps
// no state of its own, so every published change is one call of
// `uploadCardContent` and a redraw.

// Everything a control of the card can do. The view passes these to
// `performCardAction`; none of them decides anything about the upload.
enum class CardAction {
  primary,        // "Try again", "Sign in", "Upload"
  open,           // "Open in Quendix"
  copyLink,       // compact card
  hide,           // ✕, "Hide", "Close"
  showFiles,      // "Show in Folder"
  copyDetails,    // more menu
  askDelete,      // "Delete…", "Delete recording…"
  cancelDelete,   // "Cancel" or Escape in the confirmation
  confirmDelete,  // "Delete" in the confirmation
  more,           // opens the more menu
};

// The card's texts that say where the recording is kept, read by the card's
// content and its more menu alike.
struct UploadCardTexts {
  static constexpr const char* showFiles = "Show in Folder";
  static constexpr const char* hideKeeps = "Hide (the recording stays on this computer)";
  static constexpr const char* safe = "Your recording is safe on this computer.";
  static constexpr const char* removed = "It’s removed from this computer and can’t be recovered.";
  static constexpr const char* noBrowser =
      "Your browser didn’t open. Copy the link and paste it into the browser you use.";
  // Followed by the folder's path.
  static constexpr const char* noFileManager = "No file manager opened the folder. It’s at ";
};

enum class CardKey { returnKey, escape, copy };

struct CardButton {
  std::string title;
  design::HUDButtonStyle::Kind kind = design::HUDButtonStyle::Kind::primary;
  double height = 30;
  double horizontalPadding = 12;
  std::optional<design::HUDIcon> glyph;
  CardAction action = CardAction::primary;
  bool enabled = true;
  std::optional<std::string> toolTip;
  // Drawn after a flexible space that pushes it to the trailing edge.
  bool trailing = false;
  bool operator==(const CardButton&) const = default;
};

struct CardStatusMark {
  design::HUDStatusTone tone;
  design::HUDIcon icon;
  bool operator==(const CardStatusMark&) const = default;
};

struct UploadCardContent {
  enum class Form { phase, compact, deleteConfirmation };
  Form form = Form::phase;
  double paddingTop = 14;
  double paddingBottom = 14;

  // Header: a status mark or the saving spinner, the title, then either the
  // ✕ (with its label) or the uploading card's "Hide".
  std::optional<CardStatusMark> mark;
  bool spinner = false;
  std::string title;
  bool titleIsHeading = true;
  std::optional<std::string> closeLabel;
  std::optional<CardButton> headerButton;

  // Below the header.
  std::optional<std::string> nameLine;
  std::optional<std::string> body;
  // Captions under the body or the progress, in order.
  std::vector<std::string> captions;
  // Captions of the uploading card take the stronger colour.
  bool strongCaptions = false;

  std::optional<double> progress;  // handed to the track unchanged
  std::string progressLine;
  std::string progressValue;  // the track's spoken value: the percent alone
  std::optional<std::string> destination;

  std::vector<CardButton> buttons;
  bool moreButton = false;
  std::optional<std::string> disabledReason;

  // Compact row: "Uploaded" then " · " and the name.
  std::string compactName;

  // The card's accessibility container label.
  std::string accessibilityLabel;

  bool operator==(const UploadCardContent&) const = default;
};

// Whether `next` differs from `shown` in its progress alone, so a view can
// move its track instead of drawing the card anew.
bool onlyProgressChanged(const UploadCardContent& shown, const UploadCardContent& next);

// The model's values one draw reads.
struct UploadCardState {
  UploadCardModel::Phase phase = UploadCardModel::Phase::saving();
  std::string title;
  std::optional<std::string> destination;
  std::optional<std::string> note;
  bool isSlow = false;
  bool isConfirmingDelete = false;
  std::optional<std::string> primaryDisabledReason;
  bool openedInBrowser = false;
  bool isCompact = false;
  std::optional<UploadCardModel::NotOpened> notOpened;

  static UploadCardState of(const UploadCardModel& model);
};

UploadCardContent uploadCardContent(const UploadCardState& state);

// The fraction as a whole percent ("42%"); a value that is not a number
// reads as 0 %.
std::string uploadPercentText(double progress);

// The control a key presses on this content, if any: Return the primary
// button (when enabled) or, in the confirmation, "Cancel"; Escape the ✕,
// "Hide", "Close" or the confirmation's cancel; Ctrl+C "Copy link" on the
// compact card.
std::optional<CardAction> actionForKey(const UploadCardContent& content, CardKey key);

// One entry of the more menu.
struct CardMenuEntry {
  std::string title;
  std::optional<CardAction> action;  // none for the separator
  bool isSeparator = false;
  bool isDestructive = false;
  bool operator==(const CardMenuEntry&) const = default;
};
std::vector<CardMenuEntry> moreMenuEntries(UploadCardModel::Phase::Kind phase);
// The menu's point in the more button's view (y down): 34 below its top, at
// its leading edge.
struct MenuPoint {
  double x;
  double y;
};
MenuPoint moreMenuPoint(double anchorWidth, bool rightToLeft);
inline constexpr double kMoreMenuMinimumWidth = 220;

// Carries an action out on the model: only the delete confirmation is the
// card's own; everything else is one of the model's callbacks.
void performCardAction(UploadCardModel& model, CardAction action);

}  // namespace quendix
