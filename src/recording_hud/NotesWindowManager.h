#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "design/panels/DSHUDPanel.h"
#include "design/panels/HUDPanelSupport.h"
#include "foundation/Geometry.h"
#include "recording_hud/NotesPanelModel.h"
#include "recording_hud/RecordingBarController.h"

namespace quendix {
class NotesStore;
class UserDefaults;
}  // namespace quendix

namespace quendix::hud {

// Runs `work` at once on the main thread, else on a later turn of the main
// queue; the caller gets no completion.
void performOnMainForNotes(std::function<void()> work);

// "x,y,width,height" with each number in its shortest exact form and a whole
// number keeping ".0".
std::string formatNotesFrame(const BottomLeftOriginRect& frame);
// The four numbers of a stored frame (empty and non-numeric pieces dropped),
// its size raised to `minSize`; nothing unless exactly four remain.
std::optional<BottomLeftOriginRect> parseNotesFrame(const std::string& text, Size minSize);

// The speaker-notes panel: made on first show and kept, placed where it was
// left, its model tied to the stored text and text size.
//
// Main thread only; other threads go through performOnMainForNotes.
class NotesWindowManager : public std::enable_shared_from_this<NotesWindowManager> {
 public:
  struct Environment {
    UserDefaults& defaults;
    NotesStore& store;
    const BarScreens& screens;
    // Builds the panel's window; the content reads `model()`.
    design::DSHUDPanel::WindowFactory windows;
    const design::HUDPanelSupport& panelSupport;
  };

  static constexpr const char* frameKey = "notesFrame";
  static constexpr const char* fontSizeKey = "notesFontSize";
  static constexpr Size defaultSize{320, 380};
  static constexpr Size minSize{240, 200};

  static std::shared_ptr<NotesWindowManager> make(Environment environment);

  void toggle();
  void showPanel();
  void saveFrameAndHide();
  // The backend reports each move and resize of the panel's window here.
  void windowDidMoveOrResize();

  const std::shared_ptr<design::DSHUDPanel>& panel() const { return panel_; }
  bool isVisible() const { return panel_ && panel_->window().isVisible(); }
  // Made on first use.
  NotesPanelModel& model();

  explicit NotesWindowManager(Environment environment);
  ~NotesWindowManager();
  NotesWindowManager(const NotesWindowManager&) = delete;
  NotesWindowManager& operator=(const NotesWindowManager&) = delete;

 private:
  void makePanel();
  std::optional<BottomLeftOriginRect> savedFrame() const;
  void saveFrame(const BottomLeftOriginRect& frame);

  Environment env_;
  std::shared_ptr<design::DSHUDPanel> panel_;
  std::unique_ptr<NotesPanelModel> model_;
};

}  // namespace quendix::hud
