#include <gtest/gtest.h>

#include <QMenu>
#include <QVBoxLayout>

#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/LevelBars.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Switch.h"
#include "launcher/widgets/LauncherDeviceRows.h"
#include "launcher/widgets/LauncherMenus.h"
#include "launcher/widgets/LauncherRows.h"
#include "launcher/widgets/LauncherText.h"
#include "launcher/widgets/LauncherTextLink.h"
#include "launcher/widgets/LauncherWidgetsTestSupport.h"
#include "support/qt/QtProbes.h"

namespace quendix::launcher {
namespace {

void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

// A panel-wide column holding one row view.
class DeviceRowsTest : public ::testing::Test {
 protected:
  template <typename Row>
  Row* place() {
    panel = std::make_unique<QWidget>();
    panel->setFixedWidth(332);
    auto* layout = new QVBoxLayout(panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new Row(model, panel.get());
    layout->addWidget(row);
    layout->addStretch();
    panel->show();
    return row;
  }
  void TearDown() override {
    setLauncherMenuObserver(nullptr);
    panel.reset();
    settle();
  }
  // The titles of the next menu that opens, and where.
  void watchMenus() {
    setLauncherMenuObserver([this](QMenu& menu, QPoint global) {
      QStringList titles;
      for (QAction* action : menu.actions())
        titles << (action->isSeparator() ? "—" : action->text());
      menuTitles = titles;
      menuAt = global;
      if (chooseLast) menu.actions().back()->trigger();
    });
  }

  LauncherModel model;
  std::unique_ptr<QWidget> panel;
  QStringList menuTitles;
  QPoint menuAt;
  bool chooseLast = false;
};

TEST_F(DeviceRowsTest, MicrophoneRowFollowsAccessChoiceAndCaption) {
  int allows = 0;
  model.actions.allowMicrophone = [&] { ++allows; };
  model.microphones.set({{"m1", "Headset", std::string("USB")}, {"off", "No microphone", {}}});
  model.selectedMicrophone.set("m1");
  model.microphoneAccess.set(DeviceAccess::denied);
  auto* row = place<LauncherMicrophoneRow>();

  auto access = test::widgetsOf<LauncherAccessRow>(row, true);
  ASSERT_EQ(access.size(), 1u) << "no menu without access";
  EXPECT_TRUE(test::widgetsOf<LauncherMenuRow>(row, true).empty());
  access[0]->allowLink()->click();
  EXPECT_EQ(allows, 1);

  model.microphoneAccess.set(DeviceAccess::granted);
  settle();
  auto menus = test::widgetsOf<LauncherMenuRow>(row, true);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0]->button()->accessibleName(), QStringLiteral("Microphone: Headset"));
  EXPECT_EQ(test::widgetsOf<design::HUDLevelBars>(row, true).size(), 1u);

  model.selectedMicrophone.set("off");
  settle();
  menus = test::widgetsOf<LauncherMenuRow>(row, true);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0]->valueText()->text(), QStringLiteral("No microphone"));
  EXPECT_TRUE(test::widgetsOf<design::HUDLevelBars>(row, true).empty()) << "no meter while off";
  EXPECT_FALSE(row->caption());

  model.microphoneCaption.set("Your microphone isn\u2019t connected.");
  settle();
  ASSERT_NE(row->caption(), nullptr);
  EXPECT_TRUE(row->caption()->isVisible());
  EXPECT_EQ(row->caption()->contentsMargins().left(), 42) << "lined up with the row's texts";

  watchMenus();
  chooseLast = false;
  // The list is read when the menu opens: a device that came since shows.
  model.microphones.set(
      {{"m1", "Headset", std::string("USB")}, {"m2", "Webcam", {}}, {"off", "No microphone", {}}});
  settle();
  menus = test::widgetsOf<LauncherMenuRow>(row, true);
  menus[0]->button()->click();
  EXPECT_EQ(menuTitles, (QStringList{QStringLiteral("Headset\tUSB"), QStringLiteral("Webcam"),
                                     QStringLiteral("—"), QStringLiteral("No microphone")}));
  EXPECT_EQ(menuAt, menus[0]->mapToGlobal(QPoint(36, 44))) << "2 px under the row";

  menus[0]->setLayoutDirection(Qt::RightToLeft);
  menus[0]->button()->click();
  EXPECT_EQ(menuAt, menus[0]->mapToGlobal(QPoint(menus[0]->width() - 36, 44)));
}

TEST_F(DeviceRowsTest, MenuChoiceIsWrittenToTheModel) {
  model.cameras.set({{"c1", "Webcam", {}}, {"off", "No camera", {}}});
  auto* row = place<LauncherCameraRow>();
  watchMenus();
  chooseLast = true;
  test::widgetsOf<LauncherMenuRow>(row, true)[0]->button()->click();
  settle();
  EXPECT_EQ(model.selectedCamera.value(), "off");
  EXPECT_EQ(menuTitles, (QStringList{QStringLiteral("Webcam"), QStringLiteral("—"),
                                     QStringLiteral("No camera")}));
}

TEST_F(DeviceRowsTest, CameraThumbnailOnlyWhileTheCameraIsOn) {
  model.cameras.set({{"c1", "Webcam", {}}, {"off", "No camera", {}}});
  model.selectedCamera.set("c1");
  auto* row = place<LauncherCameraRow>();
  auto previews = [&] {
    settle();
    int shown = 0;
    for (QWidget* w : row->findChildren<QWidget*>()) {
      if (w->isVisible() && w->accessibleName() == QStringLiteral("Camera preview")) ++shown;
    }
    return shown;
  };
  EXPECT_EQ(previews(), 1);
  EXPECT_EQ(test::widgetsOf<LauncherMenuRow>(row, true)[0]->valueText()->text(),
            QStringLiteral("Webcam"));
  model.mode.set(CaptureMode::device);
  EXPECT_EQ(previews(), 0) << "device mode records no camera";
  model.mode.set(CaptureMode::screen);
  model.cameraAccess.set(DeviceAccess::notDetermined);
  EXPECT_EQ(previews(), 0);
  EXPECT_EQ(test::widgetsOf<LauncherAccessRow>(row, true).size(), 1u);
}

// Camera sessions as the program's (with pictures) and a bare one.
class PictureSession final : public CameraPreviewSession, public CameraPreviewPictures {
 public:
  bool isActive() const override { return true; }
  QImage latestPicture() const override { return picture; }
  QImage picture;
};
class BareSession final : public CameraPreviewSession {
 public:
  bool isActive() const override { return true; }
};

TEST_F(DeviceRowsTest, TheThumbnailFillsItsDiscWithTheNewestPictureUnsqueezed) {
  model.cameras.set({{"c1", "Webcam", {}}, {"off", "No camera", {}}});
  model.selectedCamera.set("c1");
  auto session = std::make_shared<PictureSession>();
  // A wide picture, red only in its middle quarter: filling the disc by
  // height shows just that middle; squeezing it would show the green.
  session->picture = QImage(80, 20, QImage::Format_ARGB32);
  session->picture.fill(Qt::green);
  for (int x = 30; x < 50; ++x)
    for (int y = 0; y < 20; ++y) session->picture.setPixelColor(x, y, Qt::red);
  model.cameraSession.set(session);
  auto* row = place<LauncherCameraRow>();
  settle();
  auto thumbnail = [&]() -> QWidget* {
    for (QWidget* w : row->findChildren<QWidget*>())
      if (w->isVisible() && w->accessibleName() == QStringLiteral("Camera preview")) return w;
    return nullptr;
  };
  ASSERT_NE(thumbnail(), nullptr);
  QImage drawn = test::renderTransparent(*thumbnail());
  EXPECT_TRUE(test::near(drawn.pixelColor(13, 13), Qt::red));
  EXPECT_TRUE(test::near(drawn.pixelColor(3, 13), Qt::red)) << "cropped, not squeezed";
  EXPECT_EQ(drawn.pixelColor(1, 1).alpha(), 0) << "outside the disc";
  EXPECT_TRUE(design::FrameTicker::isTicking(thumbnail())) << "new pictures are drawn as they come";

  session->picture.fill(Qt::blue);
  EXPECT_TRUE(test::near(test::renderTransparent(*thumbnail()).pixelColor(13, 13), Qt::blue));

  model.cameraSession.set(std::make_shared<BareSession>());
  settle();
  ASSERT_NE(thumbnail(), nullptr);
  drawn = test::renderTransparent(*thumbnail());
  EXPECT_TRUE(
      test::near(drawn.pixelColor(13, 13), design::toQColor(design::HUDPalette::light().muted)));
  EXPECT_FALSE(design::FrameTicker::isTicking(thumbnail()));
}

TEST_F(DeviceRowsTest, SystemAudioCaptionIsHintNotText) {
  auto* row = place<LauncherSystemAudioRow>();
  EXPECT_GE(row->height(), 42);
  EXPECT_EQ(row->subtitle()->text(), QStringLiteral("Sound from apps and videos"));
  EXPECT_EQ(row->subtitle()->textColor(), design::toQColor(design::HUDPalette::light().muted));
  const std::string caption = "Your speakers are on: the microphone would pick the sound up.";
  model.systemAudioCaption.set(caption);
  EXPECT_EQ(row->subtitle()->text(), QStringLiteral("Use headphones to record it on its own"));
  EXPECT_EQ(row->subtitle()->textColor(), design::toQColor(design::HUDPalette::light().warn));
  EXPECT_EQ(row->texts()->toolTip(), QString::fromStdString(caption));
  EXPECT_EQ(row->texts()->accessibleDescription(), QString::fromStdString(caption));
  for (auto* text : test::widgetsOf<LauncherText>(row)) {
    EXPECT_NE(text->text(), QString::fromStdString(caption)) << "never shown as text";
  }

  row->toggle()->click();
  EXPECT_TRUE(model.systemAudioOn.value()) << "the switch writes the model";
  model.systemAudioOn.set(false);
  EXPECT_FALSE(row->toggle()->isOn());
}

}  // namespace
}  // namespace quendix::launcher
