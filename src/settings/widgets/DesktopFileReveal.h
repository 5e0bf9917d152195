#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>

#include "foundation/Required.h"
#include "settings/AdvancedPaneModel.h"

namespace quendix {
class UrlOpener;
}

namespace quendix::settings {

// Reveals files through the desktop's file manager
// (org.freedesktop.FileManager1.ShowItems on the session bus). When no file
// manager answers, the folders holding the items are opened instead, each
// once, and those the desktop does not open either are reported. The call
// does not wait for the answer. Main thread only.
class DesktopFileReveal final : public QObject, public FileReveal {
 public:
  // Opens one folder and says whether the desktop took it.
  using OpenFolder =
      std::function<void(const std::filesystem::path& folder, std::function<void(bool)> done)>;
  explicit DesktopFileReveal(Required<OpenFolder> openFolder);
  // Opens the folders through the desktop's opener.
  explicit DesktopFileReveal(std::shared_ptr<UrlOpener> urls);
  void reveal(const std::vector<std::filesystem::path>& items, NotOpened notOpened) override;

 private:
  OpenFolder openFolder_;
};

}  // namespace quendix::settings
