#include "launcher/widgets/LauncherPanel.h"

#include <QApplication>
#include <QVBoxLayout>

#include "design/panels/DSHUDPanel.h"
#include "design/panels/HUDPanelSupport.h"
#include "design/panels/widgets/PanelEnvironment.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "launcher/widgets/LauncherView.h"

namespace quendix::launcher {

using design::DSHUDPanel;
using design::HUDPanelSupport;

namespace {

class Dismissal final : public design::PanelOwner {
 public:
  explicit Dismissal(std::function<bool()> stillHidden) : stillHidden_(std::move(stillHidden)) {}
  bool wantsPanelShown() const override { return stillHidden_ && !stillHidden_(); }

 private:
  std::function<bool()> stillHidden_;
};

}  // namespace

LauncherPanel::LauncherPanel(design::PanelEnvironment& panels) : support_(panels.support()) {
  panel_ = design::makeHUDPanel(
      DSHUDPanel::options(DSHUDPanel::Kind::launcher),
      [&] {
        holder_ = new QWidget();
        auto* layout = new QVBoxLayout(holder_);
        layout->setContentsMargins(0, 0, 0, 0);
        return holder_;
      },
      panels);
  QWidget* window = design::qtWindow(*panel_).widget();
  window->setWindowTitle(QStringLiteral("Quendix launcher"));
  window->setObjectName(QStringLiteral("quendix-launcher"));
}

LauncherPanel::LauncherPanel(LauncherModel& model, design::PanelEnvironment& panels)
    : LauncherPanel(panels) {
  attach(model);
}

LauncherPanel::~LauncherPanel() = default;

void LauncherPanel::attach(LauncherModel& model) {
  if (view_ != nullptr) return;
  view_ = new LauncherView(model, holder_);
  holder_->layout()->addWidget(view_);
}

void LauncherPanel::fitKeepingTop() {
  // Layouts of a hidden window do not run: a page switched while the panel
  // was out would otherwise be fitted at the old page's height.
  if (view_ != nullptr) view_->updateGeometry();
  holder_->updateGeometry();
  HUDPanelSupport::fit(*panel_, HUDPanelSupport::Anchor::top);
}

BottomLeftOriginRect LauncherPanel::frame() const {
  return panel_->window().frame();
}

void LauncherPanel::setFrame(const BottomLeftOriginRect& frame) {
  HUDPanelSupport::applyFrame(*panel_, frame);
}

bool LauncherPanel::isVisible() const {
  return panel_->window().isVisible();
}

bool LauncherPanel::isKey() const {
  const QWidget* window = design::qtWindow(*panel_).widget();
  return window != nullptr && window->isActiveWindow();
}

void LauncherPanel::makeKeyAndOrderFront() {
  panel_->window().orderFront(true);
}

void LauncherPanel::present(double slideOffset) {
  dismissal_.reset();
  support_.present(panel_, true, slideOffset);
}

void LauncherPanel::dismiss(std::function<bool()> stillHidden) {
  dismissal_ = std::make_shared<Dismissal>(std::move(stillHidden));
  support_.dismiss(panel_, std::weak_ptr<const design::PanelOwner>(dismissal_));
}

void LauncherPanel::setContentSizeChanged(std::function<void()> handler) {
  panel_->onContentSizeChange = std::move(handler);
}

}  // namespace quendix::launcher
