#include "upload/ui/UploadCardPanels.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/DispatchQueue.h"
#include "upload/jobs/UploadCardController.h"
#include "upload/ui/UploadCardLayout.h"

namespace quendix {

std::shared_ptr<UploadCardPanels> UploadCardPanels::make(Dependencies dependencies) {
  if (!dependencies.support)
    throw std::invalid_argument("the upload cards are made without the panels' support");
  return std::shared_ptr<UploadCardPanels>(new UploadCardPanels(std::move(dependencies)));
}

std::shared_ptr<UploadCardPanels> UploadCardPanels::attach(UploadCardController& controller,
                                                           Dependencies dependencies) {
  std::weak_ptr<UploadCardController> weakController = controller.shared_from_this();
  dependencies.jobExists = [weakController](const std::string& id) {
    const auto controller = weakController.lock();
    return controller && controller->job(id) != nullptr;
  };
  dependencies.relayout = [weakController] {
    if (const auto controller = weakController.lock()) controller->layoutCards();
  };
  auto panels = make(std::move(dependencies));
  std::weak_ptr<UploadCardPanels> weak = panels;
  controller.onLayout = [weak](const std::vector<std::shared_ptr<UploadJob>>& visible) {
    const auto self = weak.lock();
    if (!self) return;
    std::vector<std::string> ids;
    for (const auto& job : visible) ids.push_back(job->id());
    self->layout(ids);
  };
  controller.isOnScreen = [weak](const UploadJob& job) {
    const auto self = weak.lock();
    return self && self->isOnScreen(job.id());
  };
  return panels;
}

const design::HUDPanelSupport& UploadCardPanels::support() const {
  return *deps_.support;
}

void UploadCardPanels::layout(const std::vector<std::string>& visibleIds) {
  // Panels of removed jobs fade away; those of hidden ones wait, ordered out.
  for (auto it = panels_.begin(); it != panels_.end();) {
    if (deps_.jobExists && !deps_.jobExists(it->first)) {
      support().dismiss(it->second);
      it = panels_.erase(it);
      continue;
    }
    if (std::find(visibleIds.begin(), visibleIds.end(), it->first) == visibleIds.end()) {
      it->second->window().orderOut();
    }
    ++it;
  }
  const auto screen =
      cardScreen(*deps_.screens, deps_.trayIconFrame ? deps_.trayIconFrame() : std::nullopt);
  if (!screen) return;

  std::vector<std::pair<std::shared_ptr<design::DSHUDPanel>, bool>> column;
  std::vector<Size> sizes;
  for (const auto& id : visibleIds) {
    if (static_cast<int>(column.size()) >= kMaximumCardsInColumn) break;
    auto& panel = panels_[id];
    const bool isNew = !panel;
    if (isNew) {
      panel = deps_.makeCardPanel(id);
      std::weak_ptr<UploadCardPanels> weak = weak_from_this();
      panel->onContentSizeChange = [weak] {
        if (const auto self = weak.lock(); self && self->deps_.relayout) self->deps_.relayout();
      };
    }
    design::HUDPanelSupport::fit(*panel, design::HUDPanelSupport::Anchor::top);
    sizes.push_back(panel->window().frame().size());
    column.emplace_back(panel, isNew || !panel->window().isVisible());
  }
  const auto frames =
      cardColumnFrames(screen->visibleFrame, sizes, deps_.rightToLeft(), keepClear());
  for (std::size_t i = 0; i < column.size() && i < frames.size(); ++i) {
    design::HUDPanelSupport::applyFrame(*column[i].first, frames[i]);
    if (column[i].second) support().present(column[i].first, false, kSlideOffset);
  }
  // No clear place left (the launcher hangs over the column): out until
  // there is one, never shown under another surface.
  for (std::size_t i = frames.size(); i < column.size(); ++i) column[i].first->window().orderOut();
  if (onPlaced) onPlaced();
}

std::vector<BottomLeftOriginRect> UploadCardPanels::shownFrames() const {
  std::vector<BottomLeftOriginRect> frames;
  for (const auto& [id, panel] : panels_) {
    if (panel->window().isVisible()) frames.push_back(panel->window().frame());
  }
  if (notice_ && notice_->window().isVisible()) frames.push_back(notice_->window().frame());
  return frames;
}

std::vector<BottomLeftOriginRect> UploadCardPanels::keepClear() const {
  std::vector<BottomLeftOriginRect> frames =
      deps_.keepClear ? deps_.keepClear() : std::vector<BottomLeftOriginRect>{};
  if (const auto tray = deps_.trayIconFrame ? deps_.trayIconFrame() : std::nullopt)
    frames.push_back(*tray);
  return frames;
}

bool UploadCardPanels::isOnScreen(const std::string& id) const {
  const auto it = panels_.find(id);
  return it != panels_.end() && it->second->window().isVisible();
}

design::DSHUDPanel* UploadCardPanels::panel(const std::string& id) const {
  const auto it = panels_.find(id);
  return it == panels_.end() ? nullptr : it->second.get();
}

void UploadCardPanels::showNotice(const std::string& text) {
  if (notice_) notice_->window().orderOut();
  notice_ = deps_.makeNoticePanel(text);
  design::HUDPanelSupport::fit(*notice_, design::HUDPanelSupport::Anchor::top);
  const auto screen =
      noticeScreen(*deps_.screens, deps_.trayIconFrame ? deps_.trayIconFrame() : std::nullopt);
  if (screen) {
    design::HUDPanelSupport::applyFrame(
        *notice_, noticeFrame(screen->visibleFrame, notice_->window().frame().size(),
                              deps_.rightToLeft(), keepClear()));
  }
  support().present(notice_, false, kSlideOffset);
  if (onPlaced) onPlaced();
  const auto round = ++noticeRound_;
  std::weak_ptr<UploadCardPanels> weak = weak_from_this();
  std::weak_ptr<design::DSHUDPanel> weakPanel = notice_;
  DispatchQueue::main().asyncAfter(kNoticeLife, [weak, weakPanel, round] {
    const auto self = weak.lock();
    if (!self || self->noticeRound_ != round) return;
    if (const auto panel = weakPanel.lock()) self->support().dismiss(panel);
    self->notice_.reset();
  });
}

}  // namespace quendix
