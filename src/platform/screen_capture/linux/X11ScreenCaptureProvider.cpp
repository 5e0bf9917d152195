#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"

#include <algorithm>

#include "platform/screen_capture/linux/X11CaptureStream.h"
#include "platform/screen_capture/linux/X11Desktop.h"
#include "platform/screen_capture/linux/XcbConnection.h"
#include "platform/x11/XcbProperties.h"

namespace quendix {

X11ScreenCaptureProvider::X11ScreenCaptureProvider(std::optional<std::string> displayName,
                                                   std::shared_ptr<SystemAudioSource> audioSource)
    : displayName_(std::move(displayName)), audioSource_(std::move(audioSource)) {}

X11ScreenCaptureProvider::~X11ScreenCaptureProvider() = default;

std::shared_ptr<x11::XcbConnection> X11ScreenCaptureProvider::connection() {
  std::lock_guard lock(mutex_);
  if (!connection_ || connection_->hasError()) {
    connection_ = std::make_shared<x11::XcbConnection>(displayName_);
  }
  return connection_;
}

ShareableContent X11ScreenCaptureProvider::shareableContent(bool excludingDesktopWindows,
                                                            bool onScreenWindowsOnly) {
  auto x = connection();
  ShareableContent content =
      x11::X11Desktop::content(*x, excludingDesktopWindows, onScreenWindowsOnly);
  if (x->hasError()) throw x11::XcbConnection::connectionLost();
  return content;
}

std::vector<Rect> X11ScreenCaptureProvider::screenFrames() {
  std::vector<Rect> frames;
  try {
    auto x = connection();
    for (const auto& d : x11::X11Desktop::displays(*x)) frames.push_back(d->frame);
  } catch (const MediaError&) {
    frames.clear();
  }
  return frames;
}

std::vector<std::shared_ptr<CaptureDisplay>> X11ScreenCaptureProvider::displays() {
  try {
    auto x = connection();
    auto displays = x11::X11Desktop::displays(*x);
    if (x->hasError()) return {};
    return displays;
  } catch (const MediaError&) {
    return {};
  }
}

std::optional<Point> X11ScreenCaptureProvider::pointerLocation() {
  try {
    auto x = connection();
    x11::Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(x->get(), xcb_query_pointer(x->get(), x->root()), nullptr));
    if (!pointer) return std::nullopt;
    return Point{double(pointer->root_x), double(pointer->root_y)};
  } catch (const MediaError&) {
    return std::nullopt;
  }
}

std::shared_ptr<const WindowIcon> X11ScreenCaptureProvider::windowIcon(std::uint32_t windowID,
                                                                       int preferredEdge) {
  // _NET_WM_ICON is read up to 1 MiB of pixels.
  constexpr std::uint32_t kMaxIconLongs = 1u << 18;
  std::vector<std::uint32_t> data;
  try {
    auto x = connection();
    data = x11::cardinals(x->get(), windowID, x->atom("_NET_WM_ICON"), kMaxIconLongs);
  } catch (const MediaError&) {
    return nullptr;
  }
  // The images follow each other as width, height and the pixels.
  const auto preferred = static_cast<std::uint32_t>(std::max(preferredEdge, 0));
  std::size_t best = data.size();
  std::uint32_t bestEdge = 0;
  for (std::size_t at = 0; at + 2 <= data.size();) {
    const std::uint32_t w = data[at], h = data[at + 1];
    const std::size_t pixels = std::size_t{w} * h;
    if (w == 0 || h == 0 || pixels > data.size() - at - 2) break;
    const std::uint32_t edge = std::max(w, h);
    const bool better =
        best == data.size() || (edge <= preferred ? (bestEdge > preferred || edge > bestEdge)
                                                  : (bestEdge > preferred && edge < bestEdge));
    if (better) {
      best = at;
      bestEdge = edge;
    }
    at += 2 + pixels;
  }
  if (best == data.size()) return nullptr;
  auto icon = std::make_shared<WindowIcon>();
  icon->width = static_cast<int>(data[best]);
  icon->height = static_cast<int>(data[best + 1]);
  const auto first = data.begin() + static_cast<std::ptrdiff_t>(best + 2);
  icon->argb.assign(first, first + static_cast<std::ptrdiff_t>(icon->width) * icon->height);
  return icon;
}

std::shared_ptr<CaptureStream> X11ScreenCaptureProvider::makeStream(
    ContentFilter filter, StreamConfiguration configuration,
    std::weak_ptr<CaptureStreamDelegate> delegate) {
  if (!filter.display()) {
    throw MediaError(MediaError::kCaptureDomain, 1, "A capture needs a display.",
                     "Choose a display, window or area to record.");
  }
  return std::make_shared<x11::X11CaptureStream>(
      displayName_, std::move(filter), std::move(configuration), std::move(delegate), audioSource_);
}

}  // namespace quendix
