#include "recording_hud/NotesWindowManager.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "foundation/NumberText.h"
#include "foundation/UserDefaults.h"
#include "shell/NotesStore.h"

namespace quendix::hud {

void performOnMainForNotes(std::function<void()> work) {
  if (DispatchQueue::main().isCurrent()) {
    work();
  } else {
    DispatchQueue::main().async(std::move(work));
  }
}

std::string formatNotesFrame(const BottomLeftOriginRect& frame) {
  return roundTripText(frame.x) + "," + roundTripText(frame.y) + "," + roundTripText(frame.width) +
         "," + roundTripText(frame.height);
}

std::optional<BottomLeftOriginRect> parseNotesFrame(const std::string& text, Size minSize) {
  std::vector<double> numbers;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const char* first = text.data() + start;
    const char* last = text.data() + end;
    double value = 0;
    const auto result = std::from_chars(first, last, value);
    // A frame of infinities or NaN would put the panel nowhere.
    if (first != last && result.ec == std::errc() && result.ptr == last && std::isfinite(value)) {
      numbers.push_back(value);
    }
    start = end + 1;
  }
  if (numbers.size() != 4) return std::nullopt;
  return BottomLeftOriginRect{numbers[0], numbers[1], std::max(numbers[2], minSize.width),
                              std::max(numbers[3], minSize.height)};
}

std::shared_ptr<NotesWindowManager> NotesWindowManager::make(Environment environment) {
  return std::make_shared<NotesWindowManager>(std::move(environment));
}

NotesWindowManager::NotesWindowManager(Environment environment) : env_(std::move(environment)) {}

NotesWindowManager::~NotesWindowManager() = default;

NotesPanelModel& NotesWindowManager::model() {
  if (model_) return *model_;
  double size = env_.defaults.doubleForKey(fontSizeKey);
  if (!(size > 0)) size = NotesPanelModel::defaultFontSize;
  model_ = std::make_unique<NotesPanelModel>(env_.store.body(), size);
  model_->onTextChange = [this](const std::string& text) { env_.store.setBody(text); };
  model_->onFontSizeChange = [this](double next) { env_.defaults.set(fontSizeKey, next); };
  std::weak_ptr<NotesWindowManager> weak = weak_from_this();
  model_->onClose = [weak] {
    performOnMainForNotes([weak] {
      if (auto self = weak.lock()) self->saveFrameAndHide();
    });
  };
  return *model_;
}

void NotesWindowManager::toggle() {
  std::weak_ptr<NotesWindowManager> weak = weak_from_this();
  const bool hide = isVisible();
  performOnMainForNotes([weak, hide] {
    auto self = weak.lock();
    if (!self) return;
    if (hide) {
      self->saveFrameAndHide();
    } else {
      self->showPanel();
    }
  });
}

void NotesWindowManager::makePanel() {
  auto panel = design::DSHUDPanel::make(design::DSHUDPanel::options(design::DSHUDPanel::Kind::speakerNotes),
                                        env_.windows);
  auto& window = panel->window();
  if (auto frame = savedFrame()) {
    window.setFrame(*frame);
  } else {
    if (const auto screen = env_.screens.screenUnderPointer()) {
      const auto& v = screen->visibleFrame;
      window.setFrame({v.maxX() - defaultSize.width - 24, v.maxY() - defaultSize.height - 120,
                       defaultSize.width, defaultSize.height});
    }
  }
  panel_ = std::move(panel);
}

std::optional<BottomLeftOriginRect> NotesWindowManager::savedFrame() const {
  const auto text = env_.defaults.stringForKey(frameKey);
  if (!text) return std::nullopt;
  const auto frame = parseNotesFrame(*text, minSize);
  if (!frame) return std::nullopt;
  for (const auto& screen : env_.screens.screens()) {
    if (screen.visibleFrame.intersection(*frame)) return frame;
  }
  return std::nullopt;
}

void NotesWindowManager::saveFrame(const BottomLeftOriginRect& frame) {
  env_.defaults.set(frameKey, formatNotesFrame(frame));
}

void NotesWindowManager::showPanel() {
  if (!panel_) makePanel();
  model().text.set(env_.store.body());
  env_.panelSupport.present(panel_, true, 0);
}

void NotesWindowManager::saveFrameAndHide() {
  if (!panel_ || !panel_->window().isVisible()) return;
  saveFrame(panel_->window().frame());
  env_.panelSupport.dismiss(panel_);
}

void NotesWindowManager::windowDidMoveOrResize() {
  if (panel_) saveFrame(panel_->window().frame());
}

}  // namespace quendix::hud
