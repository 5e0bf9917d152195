#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "design/widgets/IconButtons.h"
#include "launcher/LauncherModel.h"
#include "launcher/presentation/LauncherPresentation.h"

namespace quendix::design {
class HUDText;
}  // namespace quendix::design

namespace quendix::launcher {

class LauncherSetupView;
class LauncherSignedOutBody;
class LauncherSourceCardView;
class LauncherText;
class LauncherWindowPicker;
class SourceTile;

// The launcher's Start button: the primary plate with the record dot (a
// spinner while starting, nothing while a window is to be chosen), its
// title and the Return key cap at its trailing edge. Return presses it
// while its window has the keyboard and it is enabled.
class LauncherStartButton final : public design::HUDRingButton {
 public:
  explicit LauncherStartButton(std::function<void()> press, QWidget* parent = nullptr);
  ~LauncherStartButton() override;
  // Shows the button in the state the presentation gives.
  void present(const StartButtonPresentation& presentation);
  const StartButtonPresentation& presentation() const { return presentation_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  StartButtonPresentation presentation_;
};

// The view of the launcher panel, 360 px wide, its height following its
// content: one of four pages by the model's gate and page. The main page
// (header, banners, tiles and source card, audio and camera rows, Start,
// the upload strip, footer), the window picker, the signed-out page
// (header, sign-in body, footer) or the setup page. Keys: Return presses
// Start (or signs in), Escape closes (header pages), Ctrl+, opens the
// settings (footer pages), Ctrl+1…4 pick the capture mode (main page); the
// picker and the setup page bind their own.
//
// Everything it shows comes from the model; user actions leave through the
// model's actions, except the capture mode, which the tiles write. Main
// thread; `model` must outlive the view.
class LauncherView final : public QWidget {
 public:
  explicit LauncherView(LauncherModel& model, QWidget* parent = nullptr);
  ~LauncherView() override;

  // The page on screen.
  LauncherContent content() const { return content_; }
  QWidget* mainPage() const { return main_; }
  LauncherWindowPicker* picker() const { return picker_; }
  QWidget* signedOutPage() const { return signedOut_; }
  LauncherSignedOutBody* signedOutBody() const { return signedOutBody_; }
  LauncherSetupView* setupPage() const { return setup_; }
  LauncherStartButton* startButton() const { return start_; }
  design::HUDText* startCaption() const { return startCaption_; }
  const std::vector<SourceTile*>& tiles() const { return tiles_; }
  QWidget* tileRow() const { return tileRow_; }
  LauncherSourceCardView* sourceCard() const { return card_; }
  QWidget* banners() const { return banners_; }
  QWidget* audioSection() const { return audio_; }
  QWidget* uploadStrip() const { return strip_; }

 private:
  QWidget* makeHeader(QWidget* page);
  QWidget* makeFooter(QWidget* page);
  QWidget* makeMainBody(QWidget* page);
  QWidget* makeUploadStrip(QWidget* page);
  void showContent();
  void rebuildBanners();
  void rebuildAudio();
  void refreshTiles();
  void refreshStart();
  void refreshStrip();

  LauncherModel& model_;
  LauncherContent content_ = LauncherContent::main;
  QWidget* main_ = nullptr;
  LauncherWindowPicker* picker_ = nullptr;
  QWidget* signedOut_ = nullptr;
  LauncherSignedOutBody* signedOutBody_ = nullptr;
  LauncherSetupView* setup_ = nullptr;
  QWidget* banners_ = nullptr;
  QWidget* tileRow_ = nullptr;
  std::vector<SourceTile*> tiles_;
  LauncherSourceCardView* card_ = nullptr;
  QWidget* audio_ = nullptr;
  QWidget* audioRows_ = nullptr;
  LauncherStartButton* start_ = nullptr;
  design::HUDText* startCaption_ = nullptr;
  QWidget* strip_ = nullptr;
  LauncherText* stripText_ = nullptr;
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

}  // namespace quendix::launcher
