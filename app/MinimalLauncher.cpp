#include "MinimalLauncher.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "design/panels/DSHUDPanel.h"
#include "design/panels/HUDPanelSupport.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "design/widgets/Buttons.h"

namespace quendix::app {

namespace {

constexpr double kWidth = 240;
constexpr double kHeight = 72;
// Below the status item's corner of the first screen.
constexpr double kTopMargin = 40;
constexpr double kRightMargin = 8;

}  // namespace

MinimalLauncher::MinimalLauncher(std::function<void()> start) : start_(std::move(start)) {}

MinimalLauncher::~MinimalLauncher() = default;

void MinimalLauncher::show() {
  if (!panel_) {
    auto options = design::DSHUDPanel::options(design::DSHUDPanel::Kind::launcher);
    options.selfSizing = false;
    options.size = {kWidth, kHeight};
    panel_ = design::makeHUDPanel(options, [this] {
      auto* content = new QWidget;
      auto* layout = new QVBoxLayout(content);
      layout->setContentsMargins(16, 16, 16, 16);
      layout->addWidget(new design::DSButton(QStringLiteral("Start recording"),
                                             {.fullWidth = true}, [this] { start(); }));
      return content;
    });
    design::qtWindow(*panel_).widget()->setWindowTitle(QStringLiteral("Quendix launcher"));
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
  design::HUDPanelSupport::applyFrame(
      *panel_, {area.width() - kWidth - kRightMargin, area.height() - kHeight - kTopMargin, kWidth,
                kHeight});
  design::HUDPanelSupport::shared().present(panel_, /*makeKey=*/true, 0);
}

void MinimalLauncher::hide() {
  if (panel_ && panel_->window().isVisible()) design::HUDPanelSupport::shared().dismiss(panel_);
}

bool MinimalLauncher::isShown() const { return panel_ && panel_->window().isVisible(); }

void MinimalLauncher::start() {
  hide();
  if (start_) start_();
}

}  // namespace quendix::app
