#pragma once

#include <QPlainTextEdit>
#include <QSizeGrip>
#include <QWidget>
#include <functional>
#include <vector>

#include "design/panels/DSHUDPanel.h"
#include "foundation/Subscription.h"
#include "recording_hud/NotesPanelModel.h"
#include "shell/ShortcutBinding.h"

class QLabel;

namespace quendix::design {
class HUDIconButton;
class HUDTextIconButton;
class PanelEnvironment;
}  // namespace quendix::design

namespace quendix::hud {

class NotesWindowManager;

// The notes editor: plain text at one fixed line height, pasted text
// stripped of its styling, and a placeholder painted while it is empty.
class NotesEditor final : public QPlainTextEdit {
 public:
  explicit NotesEditor(QWidget* parent = nullptr);

  void setPlaceholder(const QString& text, const QColor& color);
  // The size, colour and line height of the whole text and of what is typed
  // next.
  void applyStyle(double fontSize, const QColor& textColor);
  double fontSize() const { return fontSize_; }

 protected:
  void insertFromMimeData(const QMimeData* source) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString placeholder_;
  QColor placeholderColor_;
  double fontSize_ = 0;
};

// The resize grip in the bottom trailing corner: an open L with a rounded
// corner, drawn over QSizeGrip, which resizes the panel's window.
class NotesGrip final : public QSizeGrip {
 public:
  explicit NotesGrip(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The speaker-notes panel's content: title, smaller and larger text, close,
// the caption and the editor. It reports through the model and stores
// nothing itself.
//
// Main thread only; `model` outlives the view.
class NotesPanelView final : public QWidget {
 public:
  using Bindings = std::function<std::vector<ShortcutBinding>()>;
  NotesPanelView(NotesPanelModel& model, Bindings bindings, QWidget* parent = nullptr);

  NotesEditor* editor() const { return editor_; }
  design::HUDTextIconButton* smallerButton() const { return smaller_; }
  design::HUDTextIconButton* largerButton() const { return larger_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void sync();
  void placeGrip();

  NotesPanelModel& model_;
  NotesEditor* editor_ = nullptr;
  design::HUDTextIconButton* smaller_ = nullptr;
  design::HUDTextIconButton* larger_ = nullptr;
  design::HUDIconButton* close_ = nullptr;
  NotesGrip* grip_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

// The notes panel's windows: a resizable HUD panel window around a
// NotesPanelView over the manager's model, no smaller than 240 × 200, whose
// moves and resizes reach the manager. The factory is used after `manager`
// is made (hence the slot).
design::DSHUDPanel::WindowFactory notesWindows(
    std::shared_ptr<std::weak_ptr<NotesWindowManager>> manager, NotesPanelView::Bindings bindings,
    design::PanelEnvironment& panels);

}  // namespace quendix::hud
