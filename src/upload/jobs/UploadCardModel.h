#pragma once

#include <functional>
#include <optional>
#include <string>

#include "foundation/Published.h"

namespace quendix {

// The observable state behind one upload card: published values and the
// seven action callbacks. No logic of its own: the upload job writes it,
// the controller reads its phase and sets `isCompact`, the view draws it
// and calls the callbacks.
//
//   UploadCardModel card("rec-1", UploadCardModel::Phase::saving(), "Recording", std::nullopt);
//   auto sub = card.phase.subscribe([](const auto& phase) { redraw(phase); });
//
// Main thread only. Every write notifies, also when the value is equal.
class UploadCardModel {
 public:
  // What the card shows. `uploading` carries the fraction done and the
  // time-left text; `paused`, `failed`, `rejected` and `stoppedEarly` a
  // final display sentence; the others nothing.
  class Phase {
   public:
    enum class Kind {
      uploading,
      paused,
      failed,
      rejected,
      stoppedEarly,
      saving,
      done,
      signedOut,
      recovered,
      waiting,
    };

    static Phase uploading(double progress, std::optional<std::string> detail) {
      Phase phase(Kind::uploading);
      phase.progress_ = progress;
      phase.detail_ = std::move(detail);
      return phase;
    }
    static Phase paused(std::string reason) { return withReason(Kind::paused, std::move(reason)); }
    static Phase failed(std::string reason) { return withReason(Kind::failed, std::move(reason)); }
    static Phase rejected(std::string reason) {
      return withReason(Kind::rejected, std::move(reason));
    }
    static Phase stoppedEarly(std::string reason) {
      return withReason(Kind::stoppedEarly, std::move(reason));
    }
    static Phase saving() { return Phase(Kind::saving); }
    static Phase done() { return Phase(Kind::done); }
    static Phase signedOut() { return Phase(Kind::signedOut); }
    static Phase recovered() { return Phase(Kind::recovered); }
    static Phase waiting() { return Phase(Kind::waiting); }

    Kind kind() const { return kind_; }
    double progress() const { return progress_; }
    const std::optional<std::string>& detail() const { return detail_; }
    const std::string& reason() const { return reason_; }

    // Same case and equal values; a progress that is not a number equals
    // nothing, not even itself.
    bool operator==(const Phase& other) const {
      return kind_ == other.kind_ && progress_ == other.progress_ && detail_ == other.detail_ &&
             reason_ == other.reason_;
    }

   private:
    explicit Phase(Kind kind) : kind_(kind) {}
    static Phase withReason(Kind kind, std::string reason) {
      Phase phase(kind);
      phase.reason_ = std::move(reason);
      return phase;
    }

    Kind kind_;
    double progress_ = 0;
    std::optional<std::string> detail_;
    std::string reason_;
  };

  UploadCardModel(std::string id, Phase phase, std::string title,
                  std::optional<std::string> destination)
      : id(std::move(id)), phase(std::move(phase)), title(std::move(title)) {
    this->destination.set(std::move(destination));
  }
  UploadCardModel(const UploadCardModel&) = delete;
  UploadCardModel& operator=(const UploadCardModel&) = delete;

  // The owning job's id, which is the recording id.
  const std::string id;
  Published<Phase> phase;
  Published<std::string> title;
  // Workspace, and " › " project when there is one.
  Published<std::optional<std::string>> destination;
  // Why the capture stopped, under the card's body.
  Published<std::optional<std::string>> note;
  Published<bool> isSlow{false};
  Published<bool> isConfirmingDelete{false};
  // True for 2.5 s after the link was copied; the view does not draw it.
  Published<bool> linkCopied{false};
  // Set: the primary button is disabled and this caption shows.
  Published<std::optional<std::string>> primaryDisabledReason;
  Published<bool> openedInBrowser{false};
  // What the desktop did not open when the card asked: the editor's page
  // (the card then offers its link) or the recording's folder (the card
  // names it). Cleared when a later try of the same opens.
  struct NotOpened {
    enum class Kind { editor, folder };
    Kind kind;
    std::string folder;
    friend bool operator==(const NotOpened&, const NotOpened&) = default;
  };
  Published<std::optional<NotOpened>> notOpened;
  Published<bool> isCompact{false};

  std::function<void()> onPrimary = [] {};
  std::function<void()> onOpen = [] {};
  std::function<void()> onCopyLink = [] {};
  std::function<void()> onHide = [] {};
  std::function<void()> onShowFiles = [] {};
  std::function<void()> onCopyDetails = [] {};
  std::function<void()> onDelete = [] {};
};

}  // namespace quendix
