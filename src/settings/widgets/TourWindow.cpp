#include "settings/widgets/TourWindow.h"

#include <QEvent>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <system_error>

#include "api/AppLanguage.h"
#include "design/HUDContrast.h"
#include "design/panels/DSStandardWindow.h"
#include "design/panels/widgets/QtStandardWindow.h"
#include "foundation/UserDefaults.h"
#include "settings/widgets/QtMediaPlayer.h"
#include "settings/widgets/TourView.h"

namespace quendix::settings {

namespace {

// Runs `willClose` once when the window accepts a close, whoever asked.
class CloseWatcher final : public QObject {
 public:
  CloseWatcher(QWidget* window, std::function<void()> willClose)
      : QObject(window), willClose_(std::move(willClose)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && watched == parent()) {
      if (auto handler = std::exchange(willClose_, nullptr)) handler();
    }
    return false;
  }

 private:
  std::function<void()> willClose_;
};

class QtTourWindow final : public TourWindow {
 public:
  explicit QtTourWindow(std::shared_ptr<design::DSStandardWindow> window)
      : window_(std::move(window)) {}
  void show(bool focusContent, Size size, Size minSize) override {
    window_->show(focusContent, size, minSize);
  }
  void performClose() override { window_->host().close(); }

 private:
  std::shared_ptr<design::DSStandardWindow> window_;
};

}  // namespace

std::optional<std::filesystem::path> bundledTourVideo() {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  auto file = program.parent_path() / "resources" / TourWindowController::kVideoFileName;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

TourWindowController::Environment qtTourEnvironment(Published<RecorderActivity>* activity,
                                                    std::shared_ptr<AppearanceSource> appearance,
                                                    design::HUDContrast& contrast,
                                                    UserDefaults& defaults) {
  TourWindowController::Environment env;
  env.defaults = &defaults;
  env.locateVideo = [] { return bundledTourVideo(); };
  env.makePlayer = [](const std::filesystem::path& file) -> std::shared_ptr<MediaPlayer> {
    return std::make_shared<QtMediaPlayer>(
        QUrl::fromLocalFile(QString::fromStdString(file.string())));
  };
  env.makeWindow = [appearance = std::move(appearance), &contrast, defaults = &defaults](
                       std::shared_ptr<TourModel> model, std::function<void()> closeWindow,
                       std::function<void()> willClose) -> std::shared_ptr<TourWindow> {
    auto* qtPlayer = dynamic_cast<QtMediaPlayer*>(model->playerHandle().get());
    auto window = design::makeStandardWindow(
        design::DSStandardWindow::options(design::DSStandardWindow::Kind::tour),
        [&] {
          return new TourView(model, closeWindow, qtPlayer ? qtPlayer->videoSink() : nullptr,
                              qtPlayer ? qtPlayer->mediaPlayer() : nullptr);
        },
        appearance, defaults, &contrast);
    QWidget* widget = design::standardWindowWidget(*window);
    widget->setObjectName(QStringLiteral("quendix-tour"));
    new CloseWatcher(widget, std::move(willClose));
    return std::make_shared<QtTourWindow>(std::move(window));
  };
  // Showing the window raised and activated it; X11 has no activation of a
  // whole program beyond that.
  env.activateApplication = [] {};
  env.activity = activity;
  const auto localizations = AppLanguage::preferredLocalizations();
  env.localization = localizations.empty() ? "en" : localizations.front();
  return env;
}

}  // namespace quendix::settings
