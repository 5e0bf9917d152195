#pragma once

#include <QObject>
#include <filesystem>
#include <functional>

#include "settings/AdvancedPaneModel.h"

namespace quendix::settings {

// Reveals files through the desktop's file manager
// (org.freedesktop.FileManager1.ShowItems on the session bus). When no file
// manager answers, the folders holding the items are opened instead, each
// once. The call does not wait for the answer. Main thread only.
class DesktopFileReveal final : public QObject, public FileReveal {
 public:
  // `openFolder` opens one folder; none: the desktop's handler for local
  // folders.
  explicit DesktopFileReveal(std::function<void(const std::filesystem::path&)> openFolder = {});
  void reveal(const std::vector<std::filesystem::path>& items) override;

 private:
  std::function<void(const std::filesystem::path&)> openFolder_;
};

}  // namespace quendix::settings
