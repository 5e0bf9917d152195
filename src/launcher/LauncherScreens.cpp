#include "launcher/LauncherScreens.h"

#include <sys/statvfs.h>

#include <cstdlib>
#include <filesystem>

namespace quendix::launcher {

namespace {

double firstScreenHeight(const std::vector<LauncherScreen>& screens) {
  return screens.empty() ? 0.0 : screens.front().frame.height;
}

}  // namespace

std::optional<LauncherScreen> screenForDisplayID(ScreenSource& source, std::uint32_t displayID) {
  for (auto& screen : source.screens()) {
    if (screen.displayID == displayID) return screen;
  }
  return std::nullopt;
}

std::optional<LauncherScreen> screenUnderMouse(ScreenSource& source) {
  const auto screens = source.screens();
  const Point mouse = source.mouseLocation();
  for (const auto& screen : screens) {
    const auto& f = screen.frame;
    if (mouse.x >= f.minX() && mouse.x < f.maxX() && mouse.y > f.minY() && mouse.y <= f.maxY()) {
      return screen;
    }
  }
  if (screens.empty()) return std::nullopt;
  return screens.front();
}

std::optional<std::string> displayUUID(ScreenSource& source, std::uint32_t displayID) {
  const auto screen = screenForDisplayID(source, displayID);
  return screen ? screen->displayUUID : std::nullopt;
}

std::optional<LauncherScreen> screenForDisplayUUID(ScreenSource& source, const std::string& uuid) {
  for (auto& screen : source.screens()) {
    if (screen.displayUUID && *screen.displayUUID == uuid) return screen;
  }
  return std::nullopt;
}

BottomLeftOriginRect flipScreenRect(const std::vector<LauncherScreen>& screens, const Rect& rect) {
  return BottomLeftOriginRect{rect.x, firstScreenHeight(screens) - rect.maxY(), rect.width,
                              rect.height};
}

Rect flipScreenRect(const std::vector<LauncherScreen>& screens, const BottomLeftOriginRect& rect) {
  return Rect{rect.x, firstScreenHeight(screens) - rect.maxY(), rect.width, rect.height};
}

std::optional<std::int64_t> freeDiskSpace() {
  std::error_code error;
  const auto folder = std::filesystem::temp_directory_path(error);
  if (error) return std::nullopt;
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0) return std::nullopt;
  return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

}  // namespace quendix::launcher
