#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>
#include <string>
#include <vector>

#include "design/HUDContrast.h"
#include "platform/appearance/fake/FakeAppearance.h"
#include "recording_hud/widgets/AreaToolbarView.h"

namespace quendix::hud {
namespace {

TEST(AreaToolbarViewTest, PresetsFollowTheSelectionAndTheDisplayAndKeysReachTheModel) {
  auto appearance = std::make_shared<FakeAppearanceSource>();
  design::HUDContrast contrast(std::make_shared<FakeDisplayOptions>());
  design::HUDTheme theme(appearance, contrast);
  AreaToolbarModel model;
  std::vector<std::string> calls;
  model.onPreset = [&](AreaPreset p) { calls.push_back("preset " + std::to_string(int(p))); };
  model.onCancel = [&] { calls.push_back("cancel"); };
  model.onStart = [&] { calls.push_back("start"); };
  AreaToolbarView view(model, theme);
  EXPECT_EQ(view.sizeHint().height(), 44);

  model.size.set({1440.7, 900.2});
  model.screenSize.set({1440, 900});
  std::vector<bool> enabled;
  std::vector<bool> selected;
  for (const auto& item : view.items()) {
    enabled.push_back(item.enabled);
    selected.push_back(item.selected);
  }
  EXPECT_EQ(enabled, (std::vector<bool>{true, false, false, true, true, true}));
  EXPECT_EQ(selected, (std::vector<bool>{false, false, false, true, false, false}));

  view.resize(view.sizeHint());
  for (const auto& item : view.items()) {
    const QPointF at = item.rect.center();
    QMouseEvent event(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
  }
  for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"preset 0", "preset 3", "cancel", "start", "cancel",
                                             "start"}))
      << "disabled presets take no click";
}

}  // namespace
}  // namespace quendix::hud
