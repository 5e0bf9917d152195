#include "platform/screen_capture/linux/X11Grabber.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "foundation/Clock.h"
#include "platform/screen_capture/ServerTime.h"
#include "platform/screen_capture/linux/CaptureErrors.h"
#include "platform/screen_capture/linux/FrameConverter.h"
#include "platform/screen_capture/linux/XcbConnection.h"

namespace quendix::x11 {
namespace {

// Past this many damaged rectangles, or this share of the captured area, a
// whole grab costs less than the parts' round trips and copies.
constexpr std::size_t kMaxDamageParts = 48;
constexpr double kMaxDamageShare = 0.5;

}  // namespace

// A System V shared-memory segment attached to us and to the server.
class ShmSegment {
 public:
  ShmSegment(XcbConnection& x, std::size_t bytes) : x_(x) {
    shmid_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmid_ < 0) return;
    void* addr = shmat(shmid_, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
      shmctl(shmid_, IPC_RMID, nullptr);
      shmid_ = -1;
      return;
    }
    addr_ = static_cast<std::uint8_t*>(addr);
    seg_ = xcb_generate_id(x.get());
    xcb_generic_error_t* err =
        xcb_request_check(x.get(), xcb_shm_attach_checked(x.get(), seg_, shmid_, 0));
    // Marked for removal once both sides are attached, so a crash leaks nothing.
    shmctl(shmid_, IPC_RMID, nullptr);
    if (err) {
      std::free(err);
      seg_ = 0;
    }
  }
  ~ShmSegment() {
    if (seg_) xcb_shm_detach(x_.get(), seg_);
    if (addr_) shmdt(addr_);
  }
  ShmSegment(const ShmSegment&) = delete;
  ShmSegment& operator=(const ShmSegment&) = delete;

  bool isValid() const { return seg_ != 0 && addr_ != nullptr; }
  xcb_shm_seg_t segment() const { return seg_; }
  std::uint8_t* data() const { return addr_; }

 private:
  XcbConnection& x_;
  int shmid_ = -1;
  std::uint8_t* addr_ = nullptr;
  xcb_shm_seg_t seg_ = 0;
};

X11Grabber::X11Grabber(const std::optional<std::string>& displayName, const ContentFilter& filter,
                       const StreamConfiguration& config)
    : filter_(filter), config_(config), x_(std::make_unique<XcbConnection>(displayName)) {
  xcb_connection_t* c = x_->get();
  if (x_->screen()->root_depth != 24 && x_->screen()->root_depth != 32) {
    throw captureError(kUnsupported,
                       "The X screen has a colour depth of " +
                           std::to_string(x_->screen()->root_depth) + " bits; recording needs 24.",
                       "Run the X server with 24-bit colour.");
  }
  for (const char* ext : {"MIT-SHM", "DAMAGE", "XFIXES", "RANDR"}) {
    if (!x_->hasExtension(ext)) {
      throw captureError(kUnsupported, std::string("The X server lacks the ") + ext + " extension.",
                         "Recording needs a local Xorg or Xvfb server.");
    }
  }
  Reply<xcb_xfixes_query_version_reply_t> fixes(
      xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
  Reply<xcb_damage_query_version_reply_t> damage(
      xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
  if (!fixes || !damage) {
    throw captureError(kUnsupported, "The X server's XFIXES or DAMAGE extension did not answer.");
  }
  damageEvent_ = xcb_get_extension_data(c, &xcb_damage_id)->first_event;
  randrEvent_ = xcb_get_extension_data(c, &xcb_randr_id)->first_event;
  fixesEvent_ = xcb_get_extension_data(c, &xcb_xfixes_id)->first_event;

  // Where the display is now (it may have moved since the content was read).
  auto displays = X11Desktop::displays(*x_);
  auto it = std::find_if(displays.begin(), displays.end(), [&](const auto& d) {
    return d->displayID == filter_.display()->displayID;
  });
  if (it == displays.end()) {
    throw captureError(kDisplayGone, "The display to record is no longer connected.",
                       "Choose another display and start again.");
  }
  PixelRect display = PixelRect::truncating((*it)->frame);
  PixelRect source = config_.sourceRect.isEmpty()
                         ? display
                         : PixelRect{display.x + static_cast<int>(config_.sourceRect.x),
                                     display.y + static_cast<int>(config_.sourceRect.y),
                                     static_cast<int>(config_.sourceRect.width),
                                     static_cast<int>(config_.sourceRect.height)};
  PixelRect screen{0, 0, x_->screen()->width_in_pixels, x_->screen()->height_in_pixels};
  region_ = source.intersection(screen).value_or(PixelRect{});
  if (region_.isEmpty()) {
    throw captureError(kUnsupported, "The area to record lies outside the screen.",
                       "Choose an area inside the display.");
  }

  int outW = config_.width > 0 ? config_.width : region_.width;
  int outH = config_.height > 0 ? config_.height : region_.height;
  if (config_.pixelFormat == PixelFormat::nv12VideoRange) {
    outW = std::max(2, outW - outW % 2);
    outH = std::max(2, outH - outH % 2);
  }
  // Beyond the configured depth, pictures for a stall of the consumer,
  // within its bound in bytes: pictures are made only when needed, so the
  // extra costs memory only while the encoder is behind.
  const double interval =
      config_.minimumFrameInterval.isValid() && config_.minimumFrameInterval.seconds() > 0
          ? config_.minimumFrameInterval.seconds()
          : 1.0 / 60;
  stallBudget_.emplace(config_.queueDepth, interval,
                       StallBudget::pictureBytes(config_.pixelFormat, outW, outH));
  pool_ =
      std::make_unique<PixelBufferPool>(config_.pixelFormat, outW, outH, stallBudget_->capacity());
  converter_ = std::make_unique<FrameConverter>(region_.width, region_.height, outW, outH,
                                                config_.pixelFormat);
  frameShm_ = std::make_unique<ShmSegment>(
      *x_, static_cast<std::size_t>(region_.width) * region_.height * 4);
  if (!converter_->isValid() || !frameShm_->isValid()) {
    throw captureError(
        kUnsupported, "Couldn't set up shared memory with the X server.",
        "Recording needs a local X server (MIT-SHM does not work over the network).");
  }

  // Never mapped: only its property changes are of use, whose events carry
  // the server's time.
  timeWindow_ = xcb_generate_id(c);
  const std::uint32_t timeValues[] = {1u, XCB_EVENT_MASK_PROPERTY_CHANGE};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, timeWindow_, x_->root(), -1, -1, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                    XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, timeValues);
  timeAtom_ = x_->atom("_QUENDIX_CAPTURE_TIME");

  parts_ = xcb_generate_id(c);
  xcb_xfixes_create_region(c, parts_, 0, nullptr);
  xcb_randr_select_input(c, x_->root(),
                         XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                             XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
  if (config_.showsCursor) {
    xcb_xfixes_select_cursor_input(c, x_->root(), XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
  }

  windowMode_ = filter_.kind() == ContentFilter::Kind::displayIncludingWindows;
  if (windowMode_) {
    setUpWindowMode();
  } else {
    setUpDisplayMode();
  }
  partial_ = !excluding_ && converter_->convertsParts();
  xcb_flush(c);
}

void X11Grabber::setUpDisplayMode() {
  xcb_connection_t* c = x_->get();
  for (const auto& w : filter_.windows()) {
    if (!w) continue;
    (filter_.kind() == ContentFilter::Kind::displayExcludingWindows ? excludedIds_ : exceptedIds_)
        .insert(w->windowID);
  }
  excluding_ = !excludedIds_.empty() || !filter_.includeMenuBar() ||
               (filter_.kind() == ContentFilter::Kind::displayExcludingApplications &&
                !filter_.applications().empty());
  if (excluding_) {
    if (!x_->hasExtension("Composite")) {
      throw captureError(kUnsupported, "The X server lacks the Composite extension.",
                         "Leaving windows out of a recording needs Composite.");
    }
    Reply<xcb_composite_query_version_reply_t> v(
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    xcb_composite_redirect_subwindows(c, x_->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    redirectedRoot_ = true;
    // Property changes too: the desktop's wallpaper is kept between grabs.
    std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, x_->root(), XCB_CW_EVENT_MASK, &mask);
    managed_ = X11Desktop::isManaged(*x_);
    scratchShm_ = std::make_unique<ShmSegment>(
        *x_, static_cast<std::size_t>(region_.width) * region_.height * 4);
  }
  xcb_damage_damage_t d = xcb_generate_id(c);
  xcb_damage_create(c, d, x_->root(), XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
  damages_.push_back(d);
}

void X11Grabber::setUpWindowMode() {
  xcb_connection_t* c = x_->get();
  if (!x_->hasExtension("Composite")) {
    throw captureError(kUnsupported, "The X server lacks the Composite extension.",
                       "Recording a single window needs Composite.");
  }
  Reply<xcb_composite_query_version_reply_t> v(
      xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
  for (const auto& w : filter_.windows()) {
    if (!w) continue;
    xcb_window_t frame = X11Desktop::topLevelOf(*x_, w->windowID);
    if (frame == XCB_WINDOW_NONE) {
      throw captureError(kWindowClosed, "The window to record no longer exists.",
                         "Choose the window again and start again.");
    }
    includedFrames_.push_back(frame);
    watchedWindows_.insert(frame);
    watchedWindows_.insert(w->windowID);
    xcb_composite_redirect_window(c, frame, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, frame, XCB_CW_EVENT_MASK, &mask);
    if (w->windowID != frame)
      xcb_change_window_attributes(c, w->windowID, XCB_CW_EVENT_MASK, &mask);
    xcb_damage_damage_t d = xcb_generate_id(c);
    xcb_damage_create(c, d, frame, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    damages_.push_back(d);
  }
  if (includedFrames_.empty()) {
    throw captureError(kWindowClosed, "There is no window to record.", "Choose a window.");
  }
  scratchShm_ = std::make_unique<ShmSegment>(
      *x_, static_cast<std::size_t>(region_.width) * region_.height * 4);
}

X11Grabber::~X11Grabber() {
  if (!x_) return;
  xcb_connection_t* c = x_->get();
  for (auto d : damages_) xcb_damage_destroy(c, d);
  for (const auto& [frame, d] : levelDamages_) xcb_damage_destroy(c, d);
  if (parts_) xcb_xfixes_destroy_region(c, parts_);
  if (timeWindow_ != XCB_WINDOW_NONE) xcb_destroy_window(c, timeWindow_);
  if (redirectedRoot_) {
    xcb_composite_unredirect_subwindows(c, x_->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
  }
  for (auto f : includedFrames_)
    xcb_composite_unredirect_window(c, f, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
  frameShm_.reset();
  scratchShm_.reset();
  xcb_flush(c);
}

bool X11Grabber::noteDamage(xcb_xfixes_region_t region, int originX, int originY) {
  xcb_connection_t* c = x_->get();
  Reply<xcb_xfixes_fetch_region_reply_t> reply(
      xcb_xfixes_fetch_region_reply(c, xcb_xfixes_fetch_region(c, region), nullptr));
  if (!reply) {
    damageOverflow_ = true;
    return true;
  }
  bool inside = false;
  xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(reply.get());
  int n = xcb_xfixes_fetch_region_rectangles_length(reply.get());
  for (int i = 0; i < n && !damageOverflow_; ++i) {
    const auto r =
        PixelRect{originX + rects[i].x, originY + rects[i].y, rects[i].width, rects[i].height}
            .intersection(region_);
    if (!r) continue;
    inside = true;
    damaged_.push_back(PixelRect{r->x - region_.x, r->y - region_.y, r->width, r->height});
    if (damaged_.size() > kMaxDamageParts) damageOverflow_ = true;
  }
  return inside || damageOverflow_;
}

bool X11Grabber::changedInside(xcb_xfixes_region_t region) {
  xcb_connection_t* c = x_->get();
  Reply<xcb_xfixes_fetch_region_reply_t> reply(
      xcb_xfixes_fetch_region_reply(c, xcb_xfixes_fetch_region(c, region), nullptr));
  if (!reply) return true;
  xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(reply.get());
  int n = xcb_xfixes_fetch_region_rectangles_length(reply.get());
  for (int i = 0; i < n; ++i) {
    PixelRect r{rects[i].x, rects[i].y, rects[i].width, rects[i].height};
    if (r.intersection(region_)) return true;
  }
  return false;
}

void X11Grabber::checkDisplay() {
  auto displays = X11Desktop::displays(*x_);
  bool present = std::any_of(displays.begin(), displays.end(), [&](const auto& d) {
    return d->displayID == filter_.display()->displayID;
  });
  if (!present) {
    throw captureError(kDisplayGone, "The recorded display was disconnected.",
                       "Reconnect the display or record another one.");
  }
}

void X11Grabber::handleEvent(const xcb_generic_event_t& ev, Changes& changes) {
  xcb_connection_t* c = x_->get();
  std::uint8_t type = ev.response_type & 0x7f;
  if (type == 0) return;  // an error of a request that had no reply to carry it
  if (type == damageEvent_ + XCB_DAMAGE_NOTIFY) {
    const auto* e = reinterpret_cast<const xcb_damage_notify_event_t*>(&ev);
    if (!excluding_ || e->damage == damages_.front()) {
      changes.damaged = true;
    } else {
      // A shown window's own damage: its bounds, moved to where the
      // window lies on the root; re-armed at once.
      xcb_damage_subtract(c, e->damage, XCB_NONE, XCB_NONE);
      const PixelRect onRoot{e->geometry.x + e->area.x, e->geometry.y + e->area.y, e->area.width,
                             e->area.height};
      changes.levelChanged = changes.levelChanged || onRoot.intersection(region_).has_value();
    }
  } else if (type == randrEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
             type == randrEvent_ + XCB_RANDR_NOTIFY) {
    displaysDirty_ = true;
  } else if (type == fixesEvent_ + XCB_XFIXES_CURSOR_NOTIFY) {
    cursorDirty_ = true;
  } else if (type == XCB_PROPERTY_NOTIFY) {
    const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(&ev);
    if (e->window == x_->root() && e->atom == x_->atom("_XROOTPMAP_ID")) wallpaper_.reset();
  } else if (type == XCB_DESTROY_NOTIFY) {
    const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(&ev);
    if (watchedWindows_.count(e->window)) {
      throw captureError(kWindowClosed, "The recorded window was closed.",
                         "The recording keeps what was captured until the window closed.");
    }
    stackingDirty_ = true;
  } else if (type == XCB_CONFIGURE_NOTIFY || type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY ||
             type == XCB_REPARENT_NOTIFY || type == XCB_CREATE_NOTIFY ||
             type == XCB_CIRCULATE_NOTIFY) {
    stackingDirty_ = true;
    changes.frameChanged = true;
  }
}

bool X11Grabber::poll() {
  xcb_connection_t* c = x_->get();
  Changes changes;
  while (!heldEvents_.empty()) {
    const Reply<xcb_generic_event_t> ev = std::move(heldEvents_.front());
    heldEvents_.pop_front();
    handleEvent(*ev, changes);
  }
  while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
    const Reply<xcb_generic_event_t> ev(raw);
    handleEvent(*ev, changes);
  }
  const bool damaged = changes.damaged;
  const bool levelChanged = changes.levelChanged;
  const bool frameChanged = changes.frameChanged;
  if (x_->hasError()) throw XcbConnection::connectionLost();
  if (displaysDirty_) {
    displaysDirty_ = false;
    checkDisplay();
  }
  bool changed = levelChanged;
  if (damaged) {
    if (windowMode_ && partial_ && !frameChanged && windowLayout_.size() == damages_.size()) {
      // Each window's damage, moved to where the window was last grabbed.
      for (std::size_t i = 0; i < damages_.size(); ++i) {
        xcb_damage_subtract(c, damages_[i], XCB_NONE, parts_);
        if (windowLayout_[i].isEmpty()) {
          changed = damageOverflow_ = true;  // not where it was last seen
          continue;
        }
        changed = noteDamage(parts_, windowLayout_[i].x, windowLayout_[i].y) || changed;
      }
    } else if (windowMode_) {
      for (auto d : damages_) xcb_damage_subtract(c, d, XCB_NONE, XCB_NONE);
      changed = true;
      damageOverflow_ = true;
    } else {
      // Move the damage into `parts_` (which also re-arms the report) and
      // look whether any of it touches the captured area.
      xcb_damage_subtract(c, damages_.front(), XCB_NONE, parts_);
      changed = (partial_ ? noteDamage(parts_, 0, 0) : changedInside(parts_)) || changed;
    }
  }
  // A window that moved or changed size: its pixmap was replaced (window
  // mode) or what an excluded window covers changed.
  if (frameChanged && (windowMode_ || excluding_)) {
    changed = true;
    damageOverflow_ = true;  // the layout changed: grab it all
  }
  if (config_.showsCursor) {
    Reply<xcb_query_pointer_reply_t> p(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, x_->root()), nullptr));
    if (p && (p->root_x != pointerX_ || p->root_y != pointerY_)) {
      bool wasInside = pointerX_ >= region_.x && pointerX_ < region_.x + region_.width &&
                       pointerY_ >= region_.y && pointerY_ < region_.y + region_.height;
      pointerX_ = p->root_x;
      pointerY_ = p->root_y;
      bool inside = pointerX_ >= region_.x && pointerX_ < region_.x + region_.width &&
                    pointerY_ >= region_.y && pointerY_ < region_.y + region_.height;
      if (inside || wasInside) changed = true;
    }
    if (cursorDirty_) {
      cursorDirty_ = false;
      changed = true;
    }
  }
  xcb_flush(c);
  return changed;
}

void X11Grabber::askServerTime() {
  xcb_change_property(x_->get(), XCB_PROP_MODE_APPEND, timeWindow_, timeAtom_, XCB_ATOM_STRING, 8,
                      0, nullptr);
}

void X11Grabber::notePictureTime(Clock::TimePoint asked) {
  const Clock::TimePoint answered = Clock::current().now();
  std::optional<std::uint32_t> serverMs;
  while (xcb_generic_event_t* raw = xcb_poll_for_queued_event(x_->get())) {
    Reply<xcb_generic_event_t> ev(raw);
    const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(ev.get());
    if ((ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && e->window == timeWindow_) {
      serverMs = e->time;  // the last is this grab's
    } else {
      heldEvents_.push_back(std::move(ev));
    }
  }
  const std::optional<Clock::TimePoint> taken =
      serverMs ? serverTimeOnHost(*serverMs, asked, answered) : std::nullopt;
  pictureTime_ = taken.value_or(asked);
}

void X11Grabber::copyIntoFrame(const std::uint8_t* src, int srcStride, const PixelRect& area) {
  std::uint8_t* dst = frameShm_->data();
  int dstStride = region_.width * 4;
  for (int row = 0; row < area.height; ++row) {
    std::memcpy(dst + static_cast<std::size_t>(area.y - region_.y + row) * dstStride +
                    static_cast<std::size_t>(area.x - region_.x) * 4,
                src + static_cast<std::size_t>(row) * srcStride,
                static_cast<std::size_t>(area.width) * 4);
  }
}

void X11Grabber::paintFromWindow(xcb_window_t frame, const PixelRect& frameRect,
                                 const PixelRect& area) {
  xcb_connection_t* c = x_->get();
  xcb_pixmap_t pixmap = xcb_generate_id(c);
  // Not checked on its own: where the window went away or is not
  // redirected, the image request fails too and nothing is painted (the
  // naming's and freeing's errors come as events, which poll() skips). One
  // round trip a window instead of two, at every frame.
  xcb_composite_name_window_pixmap(c, frame, pixmap);
  Reply<xcb_generic_error_t> error;
  xcb_generic_error_t* rawError = nullptr;
  Reply<xcb_shm_get_image_reply_t> image(xcb_shm_get_image_reply(
      c,
      xcb_shm_get_image(c, pixmap, static_cast<std::int16_t>(area.x - frameRect.x),
                        static_cast<std::int16_t>(area.y - frameRect.y),
                        static_cast<std::uint16_t>(area.width),
                        static_cast<std::uint16_t>(area.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                        scratchShm_->segment(), 0),
      &rawError));
  error.reset(rawError);
  if (image && !error) copyIntoFrame(scratchShm_->data(), area.width * 4, area);
  xcb_free_pixmap(c, pixmap);
}

void X11Grabber::paintBackground(const PixelRect& r) {
  xcb_connection_t* c = x_->get();
  // The desktop's wallpaper, when the desktop publishes it; else black.
  // Read again only after the root's property changed.
  if (!wallpaper_) {
    const auto published = x_->cardinals(x_->root(), x_->atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP);
    wallpaper_ = published.empty() ? XCB_NONE : published[0];
  }
  if (*wallpaper_ != XCB_NONE) {
    xcb_generic_error_t* rawError = nullptr;
    Reply<xcb_shm_get_image_reply_t> image(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, *wallpaper_, static_cast<std::int16_t>(r.x),
                          static_cast<std::int16_t>(r.y), static_cast<std::uint16_t>(r.width),
                          static_cast<std::uint16_t>(r.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          scratchShm_->segment(), 0),
        &rawError));
    Reply<xcb_generic_error_t> error(rawError);
    if (image && !error) {
      copyIntoFrame(scratchShm_->data(), r.width * 4, r);
      return;
    }
  }
  std::vector<std::uint8_t> black(static_cast<std::size_t>(r.width) * 4, 0);
  for (int row = 0; row < r.height; ++row)
    copyIntoFrame(black.data(), 0, PixelRect{r.x, r.y + row, r.width, 1});
}

void X11Grabber::refreshStacking() {
  auto levels = X11Desktop::topLevels(*x_);
  std::map<xcb_window_t, CachedLevel> previous;
  for (auto& l : stacking_) previous.emplace(l.level.frame, std::move(l));
  std::map<std::string, std::shared_ptr<CaptureApplication>> apps;
  stacking_.clear();
  for (const auto& t : levels) {
    CachedLevel cached{t, nullptr};
    auto it = previous.find(t.frame);
    // A frame keeps its application window; only new frames are looked up.
    if (it != previous.end() && it->second.window) {
      cached.window = it->second.window;
    } else {
      cached.window = X11Desktop::describe(*x_, t, managed_, apps);
    }
    stacking_.push_back(std::move(cached));
  }
  stackingDirty_ = false;
  watchShownLevels();
}

void X11Grabber::watchShownLevels() {
  xcb_connection_t* c = x_->get();
  std::map<xcb_window_t, xcb_damage_damage_t> watched;
  for (const auto& s : stacking_) {
    if (!s.level.viewable || !s.level.inputOutput || (s.window && isExcluded(*s.window))) continue;
    if (auto it = levelDamages_.find(s.level.frame); it != levelDamages_.end()) {
      watched.insert(levelDamages_.extract(it));
      continue;
    }
    xcb_damage_damage_t d = xcb_generate_id(c);
    // A window that went away meanwhile only earns an error, which poll() skips.
    xcb_damage_create(c, d, s.level.frame, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    watched.emplace(s.level.frame, d);
  }
  // Those of windows gone, hidden or now left out; a destroyed window's
  // damage went with it, and destroying it again only earns an error.
  for (const auto& [frame, d] : levelDamages_) xcb_damage_destroy(c, d);
  levelDamages_ = std::move(watched);
}

bool X11Grabber::isExcluded(const CaptureWindow& w) const {
  if (excludedIds_.count(w.windowID)) return true;
  if (!filter_.includeMenuBar() && w.role == CaptureWindow::Role::dock) return true;
  if (filter_.kind() == ContentFilter::Kind::displayExcludingApplications && w.owningApplication &&
      !exceptedIds_.count(w.windowID)) {
    for (const auto& app : filter_.applications()) {
      if (app && app->processID == w.owningApplication->processID &&
          app->bundleIdentifier == w.owningApplication->bundleIdentifier) {
        return true;
      }
    }
  }
  return false;
}

void X11Grabber::patchExclusions() {
  if (stackingDirty_) refreshStacking();
  std::vector<PixelRect> covered;
  std::vector<bool> excluded(stacking_.size(), false);
  for (std::size_t i = 0; i < stacking_.size(); ++i) {
    const auto& s = stacking_[i];
    if (!s.level.viewable || !s.window || !isExcluded(*s.window)) continue;
    excluded[i] = true;
    PixelRect area =
        PixelRect::truncating(s.level.rect).intersection(region_).value_or(PixelRect{});
    if (!area.isEmpty()) covered.push_back(area);
  }
  for (const PixelRect& area : covered) {
    paintBackground(area);
    for (std::size_t i = 0; i < stacking_.size(); ++i) {
      const auto& s = stacking_[i];
      if (excluded[i] || !s.level.viewable || !s.level.inputOutput) continue;
      PixelRect frameRect = PixelRect::truncating(s.level.rect);
      PixelRect part = frameRect.intersection(area).value_or(PixelRect{});
      if (!part.isEmpty()) paintFromWindow(s.level.frame, frameRect, part);
    }
  }
}

PixelRect X11Grabber::drawCursor() {
  xcb_connection_t* c = x_->get();
  Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
      xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
  if (!cursor) return {};
  return blendCursor(*cursor, nullptr);
}

PixelRect X11Grabber::blendCursor(const xcb_xfixes_get_cursor_image_reply_t& cursor,
                                  std::vector<std::uint8_t>* saved) {
  const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(&cursor);
  int left = cursor.x - cursor.xhot - region_.x;
  int top = cursor.y - cursor.yhot - region_.y;
  const PixelRect covered = PixelRect{left, top, cursor.width, cursor.height}
                                .intersection(PixelRect{0, 0, region_.width, region_.height})
                                .value_or(PixelRect{});
  std::uint8_t* frame = frameShm_->data();
  if (saved) {
    saved->resize(static_cast<std::size_t>(covered.width) * covered.height * 4);
    for (int row = 0; row < covered.height; ++row) {
      std::memcpy(
          saved->data() + static_cast<std::size_t>(row) * covered.width * 4,
          frame + (static_cast<std::size_t>(covered.y + row) * region_.width + covered.x) * 4,
          static_cast<std::size_t>(covered.width) * 4);
    }
  }
  for (int cy = 0; cy < cursor.height; ++cy) {
    int y = top + cy;
    if (y < 0 || y >= region_.height) continue;
    for (int cx = 0; cx < cursor.width; ++cx) {
      int x = left + cx;
      if (x < 0 || x >= region_.width) continue;
      std::uint32_t argb = pixels[cy * cursor.width + cx];  // premultiplied
      std::uint32_t a = argb >> 24;
      if (a == 0) continue;
      std::uint8_t* px = frame + (static_cast<std::size_t>(y) * region_.width + x) * 4;
      for (int ch = 0; ch < 3; ++ch) {
        std::uint32_t src = (argb >> (8 * ch)) & 0xff;
        px[ch] = static_cast<std::uint8_t>(src + px[ch] * (255 - a) / 255);
      }
    }
  }
  return covered;
}

bool X11Grabber::pointerMoved(int& x, int& y) {
  xcb_connection_t* c = x_->get();
  Reply<xcb_query_pointer_reply_t> p(
      xcb_query_pointer_reply(c, xcb_query_pointer(c, x_->root()), nullptr));
  if (x_->hasError()) throw XcbConnection::connectionLost();
  if (!p || (p->root_x == x && p->root_y == y)) return false;
  x = p->root_x;
  y = p->root_y;
  return true;
}

// The kept screen picture with the pointer drawn in for the moment of the
// conversion: the next partial grab of this stream starts from it as it was.
void X11Grabber::renderInto(PixelBuffer& dst, FrameConverter& converter, bool withCursor) {
  std::vector<std::uint8_t> saved;
  PixelRect covered;
  if (withCursor && !config_.showsCursor) {
    xcb_connection_t* c = x_->get();
    Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (cursor) covered = blendCursor(*cursor, &saved);
  }
  converter.convert(frameShm_->data(), region_.width * 4, dst);
  std::uint8_t* frame = frameShm_->data();
  for (int row = 0; row < covered.height; ++row) {
    std::memcpy(frame + (static_cast<std::size_t>(covered.y + row) * region_.width + covered.x) * 4,
                saved.data() + static_cast<std::size_t>(row) * covered.width * 4,
                static_cast<std::size_t>(covered.width) * 4);
  }
}

// Grabs the damaged rectangles (and where the pointer was and is) through
// MIT-SHM into the kept screen picture, then converts just those into a
// copy of the previous output picture. False when a whole grab is needed.
bool X11Grabber::grabParts(PixelBuffer& dst) {
  std::vector<PixelRect> parts = std::move(damaged_);
  damaged_.clear();
  const bool overflow = std::exchange(damageOverflow_, false);
  if (!previous_ || overflow) return false;
  if (config_.showsCursor && !cursorDrawn_.isEmpty()) parts.push_back(cursorDrawn_);
  const PixelRect area{0, 0, region_.width, region_.height};
  long pixels = 0;
  for (PixelRect& r : parts) {
    // Even edges: a chroma sample covers two by two pixels.
    int right = r.x + r.width, bottom = r.y + r.height;
    r.x &= ~1;
    r.y &= ~1;
    r.width = right + (right & 1) - r.x;
    r.height = bottom + (bottom & 1) - r.y;
    r = r.intersection(area).value_or(PixelRect{});
    pixels += static_cast<long>(r.width) * r.height;
  }
  std::erase_if(parts, [](const PixelRect& r) { return r.isEmpty(); });
  if (pixels > static_cast<long>(kMaxDamageShare * region_.width * region_.height)) return false;

  if (windowMode_) {
    // Each part again from the windows' own pixmaps, bottom to top, over black.
    const Clock::TimePoint asked = Clock::current().now();
    askServerTime();
    for (const PixelRect& r : parts) {
      const PixelRect onRoot{region_.x + r.x, region_.y + r.y, r.width, r.height};
      std::vector<std::uint8_t> black(static_cast<std::size_t>(r.width) * 4, 0);
      for (int row = 0; row < r.height; ++row) {
        copyIntoFrame(black.data(), 0, PixelRect{onRoot.x, onRoot.y + row, r.width, 1});
      }
      for (std::size_t i = 0; i < windowStack_.size(); ++i) {
        const PixelRect part = windowStack_[i].second.intersection(onRoot).value_or(PixelRect{});
        if (!part.isEmpty()) paintFromWindow(windowStack_[i].first, windowStack_[i].second, part);
      }
    }
    if (x_->hasError()) throw XcbConnection::connectionLost();
    notePictureTime(asked);
    return finishParts(dst, std::move(parts));
  }
  xcb_connection_t* c = x_->get();
  if (!scratchShm_) {
    scratchShm_ = std::make_unique<ShmSegment>(
        *x_, static_cast<std::size_t>(region_.width) * region_.height * 4);
    if (!scratchShm_->isValid()) {
      scratchShm_.reset();
      return false;
    }
  }
  // All requests first, then the replies: one round trip for every part.
  const Clock::TimePoint asked = Clock::current().now();
  askServerTime();
  std::vector<xcb_shm_get_image_cookie_t> cookies;
  std::vector<std::size_t> offsets;
  std::size_t offset = 0;
  for (const PixelRect& r : parts) {
    offsets.push_back(offset);
    cookies.push_back(xcb_shm_get_image(
        c, x_->root(), static_cast<std::int16_t>(region_.x + r.x),
        static_cast<std::int16_t>(region_.y + r.y), static_cast<std::uint16_t>(r.width),
        static_cast<std::uint16_t>(r.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
        scratchShm_->segment(), static_cast<std::uint32_t>(offset)));
    offset += static_cast<std::size_t>(r.width) * r.height * 4;
  }
  bool ok = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    xcb_generic_error_t* rawError = nullptr;
    Reply<xcb_shm_get_image_reply_t> image(xcb_shm_get_image_reply(c, cookies[i], &rawError));
    Reply<xcb_generic_error_t> error(rawError);
    if (!image || error) {
      ok = false;
      continue;
    }
    const PixelRect& r = parts[i];
    copyIntoFrame(scratchShm_->data() + offsets[i], r.width * 4,
                  PixelRect{region_.x + r.x, region_.y + r.y, r.width, r.height});
  }
  notePictureTime(asked);
  if (!ok) {
    if (x_->hasError()) throw XcbConnection::connectionLost();
    return false;
  }
  return finishParts(dst, std::move(parts));
}

// The previous picture with the grabbed parts (and the pointer) converted in.
bool X11Grabber::finishParts(PixelBuffer& dst, std::vector<PixelRect> parts) {
  std::memcpy(dst.plane(0), previous_->plane(0), dst.byteCount());
  if (config_.showsCursor) {
    cursorDrawn_ = drawCursor();
    if (!cursorDrawn_.isEmpty()) parts.push_back(cursorDrawn_);
  }
  for (const PixelRect& r : parts) {
    converter_->convertPart(frameShm_->data(), region_.width * 4, dst, r.x, r.y, r.width, r.height);
  }
  return true;
}

void X11Grabber::warmUp() {
  std::shared_ptr<PixelBuffer> scratch = pool_->acquire();
  if (!scratch) return;
  const std::uint64_t serial = pictureSerial_;
  grab(scratch, false);
  // The first real grab is whole, and counts as the first picture.
  previous_.reset();
  pictureSerial_ = serial;
}

X11Grabber::Outcome X11Grabber::grab(const std::shared_ptr<PixelBuffer>& dst, bool partsAllowed) {
  xcb_connection_t* c = x_->get();
  lastGrabPartial_ = partial_ && partsAllowed && grabParts(*dst);
  if (lastGrabPartial_) {
    previous_ = dst;
    ++pictureSerial_;
    return Outcome::picture;
  }
  damaged_.clear();
  damageOverflow_ = false;
  if (windowMode_) {
    std::memset(frameShm_->data(), 0, static_cast<std::size_t>(region_.width) * region_.height * 4);
    bool anyVisible = false;
    auto levels = X11Desktop::topLevels(*x_);
    const Clock::TimePoint asked = Clock::current().now();
    askServerTime();
    windowStack_.clear();
    windowLayout_.assign(includedFrames_.size(), PixelRect{});
    for (const auto& t : levels) {  // bottom to top, so overlapping captured windows stack right
      if (std::find(includedFrames_.begin(), includedFrames_.end(), t.frame) ==
              includedFrames_.end() ||
          !t.viewable) {
        continue;
      }
      anyVisible = true;
      PixelRect frameRect = PixelRect::truncating(t.rect);
      windowStack_.emplace_back(t.frame, frameRect);
      const auto at = std::find(includedFrames_.begin(), includedFrames_.end(), t.frame);
      windowLayout_[static_cast<std::size_t>(at - includedFrames_.begin())] = frameRect;
      PixelRect part = frameRect.intersection(region_).value_or(PixelRect{});
      if (!part.isEmpty()) paintFromWindow(t.frame, frameRect, part);
    }
    notePictureTime(asked);
    if (!anyVisible) return Outcome::suspended;
  } else {
    const Clock::TimePoint asked = Clock::current().now();
    askServerTime();
    xcb_generic_error_t* rawError = nullptr;
    Reply<xcb_shm_get_image_reply_t> image(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, x_->root(), static_cast<std::int16_t>(region_.x),
                          static_cast<std::int16_t>(region_.y),
                          static_cast<std::uint16_t>(region_.width),
                          static_cast<std::uint16_t>(region_.height), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, frameShm_->segment(), 0),
        &rawError));
    Reply<xcb_generic_error_t> error(rawError);
    notePictureTime(asked);
    if (!image || error) {
      previous_.reset();
      if (x_->hasError()) throw XcbConnection::connectionLost();
      return Outcome::failed;
    }
    if (excluding_) patchExclusions();
  }
  if (config_.showsCursor) cursorDrawn_ = drawCursor();
  converter_->convert(frameShm_->data(), region_.width * 4, *dst);
  if (partial_) previous_ = dst;
  ++pictureSerial_;
  return Outcome::picture;
}

}  // namespace quendix::x11
