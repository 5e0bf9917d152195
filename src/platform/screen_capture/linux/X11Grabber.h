#pragma once

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/Geometry.h"
#include "platform/media/PixelBufferPool.h"
#include "platform/screen_capture/ContentFilter.h"
#include "platform/screen_capture/StallBudget.h"
#include "platform/screen_capture/StreamConfiguration.h"
#include "platform/screen_capture/linux/X11Desktop.h"
#include "platform/x11/XcbReply.h"

namespace quendix::x11 {

class FrameConverter;
class ShmSegment;
class XcbConnection;

// Every X resource of one running capture and the grabs themselves: events
// read, damaged parts noted, pictures grabbed through MIT-SHM and converted
// into the stream's pixel format. Used on the capture thread only.
class X11Grabber {
 public:
  enum class Outcome { picture, suspended, failed };

  X11Grabber(const std::optional<std::string>& displayName, const ContentFilter& filter,
             const StreamConfiguration& config);
  ~X11Grabber();
  X11Grabber(const X11Grabber&) = delete;
  X11Grabber& operator=(const X11Grabber&) = delete;

  // A whole grab and conversion that is not handed out: the first costs far
  // more than the later ones (the shared memory's pages and the picture's
  // are touched the first time, the converter sets itself up), which would
  // leave a hole after the first frame.
  void warmUp();
  // Reads the pending events. True when something inside the captured area
  // changed; throws MediaError when the capture cannot go on.
  bool poll();
  // Fills `dst` with the current picture. On success `dst` becomes the
  // picture that the next grab of only the damaged parts starts from.
  // Without `partsAllowed` the whole area is grabbed.
  Outcome grab(const std::shared_ptr<PixelBuffer>& dst, bool partsAllowed = true);
  // Whether the last picture was made from the damaged parts only.
  bool lastGrabWasPartial() const { return lastGrabPartial_; }
  // When the server took the last picture, on the host clock: its own time
  // just before it copied the pixels. A busy server answers long after it
  // was asked, and the picture shows the screen of when it answered.
  // Where the server's clock is not the host's, when it was asked.
  Clock::TimePoint lastPictureTime() const { return pictureTime_; }
  PixelBufferPool& pool() { return *pool_; }
  // When a picture may be made while the consumer is behind; the pool holds
  // as many as it allows.
  const StallBudget& stallBudget() const { return *stallBudget_; }

  // For streams made from these grabs (companions): the captured area's
  // size, a number that changes with every picture grabbed (0 before the
  // first), whether the pointer moved since (`x`, `y`) and where it is now,
  // and the last picture converted by `converter` into `dst`, with the
  // pointer drawn when `withCursor` (the picture kept for the next grab is
  // left as it was).
  int regionWidth() const { return region_.width; }
  int regionHeight() const { return region_.height; }
  std::uint64_t pictureSerial() const { return pictureSerial_; }
  bool pointerMoved(int& x, int& y);
  void renderInto(PixelBuffer& dst, FrameConverter& converter, bool withCursor);

 private:
  struct CachedLevel {
    TopLevel level;
    std::shared_ptr<CaptureWindow> window;  // null for a manager's own windows
  };

  void setUpDisplayMode();
  void setUpWindowMode();
  void refreshStacking();
  void watchShownLevels();
  bool isExcluded(const CaptureWindow& w) const;
  void patchExclusions();
  void paintBackground(const PixelRect& r);
  void paintFromWindow(xcb_window_t frame, const PixelRect& frameRect, const PixelRect& area);
  void copyIntoFrame(const std::uint8_t* src, int srcStride, const PixelRect& area);
  bool changedInside(xcb_xfixes_region_t region);
  // Draws the pointer into the grabbed picture; the area it covered.
  PixelRect drawCursor();
  // The same with the pointer's image at hand; the pixels it covered go to
  // `saved` first when given.
  PixelRect blendCursor(const xcb_xfixes_get_cursor_image_reply_t& cursor,
                        std::vector<std::uint8_t>* saved);
  bool grabParts(PixelBuffer& dst);
  // Keeps the region's rectangles for the next grab; true when any lies in
  // the captured area.
  // `originX`/`originY`: where the region's drawable lies on the root.
  bool noteDamage(xcb_xfixes_region_t region, int originX, int originY);
  bool finishParts(PixelBuffer& dst, std::vector<PixelRect> parts);
  void checkDisplay();
  // Asks for the server's time: it comes as a property change of our own
  // window, which the server stamps as it handles the request, right
  // before the requests sent after it.
  void askServerTime();
  // The picture's time from the answer to the last askServerTime (read
  // from the events that came before the last reply), or `asked`.
  void notePictureTime(Clock::TimePoint asked);
  // Handles one event for poll(); true when it tells of a change inside
  // the captured area (in `changes`).
  struct Changes {
    bool damaged = false;
    bool levelChanged = false;
    bool frameChanged = false;
  };
  void handleEvent(const xcb_generic_event_t& event, Changes& changes);

  const ContentFilter filter_;
  const StreamConfiguration config_;
  std::unique_ptr<XcbConnection> x_;
  PixelRect region_;  // captured area, root coordinates
  std::unique_ptr<ShmSegment> frameShm_;
  std::unique_ptr<ShmSegment> scratchShm_;
  std::unique_ptr<FrameConverter> converter_;
  std::optional<StallBudget> stallBudget_;
  std::unique_ptr<PixelBufferPool> pool_;

  std::uint8_t damageEvent_ = 0;
  std::uint8_t randrEvent_ = 0;
  std::uint8_t fixesEvent_ = 0;
  std::vector<xcb_damage_damage_t> damages_;
  xcb_xfixes_region_t parts_ = 0;

  bool windowMode_ = false;
  bool excluding_ = false;  // display mode with windows to leave out
  bool redirectedRoot_ = false;
  // Window mode: the captured windows' top-levels (root children).
  std::vector<xcb_window_t> includedFrames_;
  // As last grabbed whole: each included frame's rectangle (by index of
  // `includedFrames_`, empty when not shown) and the shown ones bottom to top.
  std::vector<PixelRect> windowLayout_;
  std::vector<std::pair<xcb_window_t, PixelRect>> windowStack_;
  std::set<xcb_window_t> watchedWindows_;  // included clients and frames, for destroy events

  // Display mode with exclusions: the root's children, bottom to top.
  std::vector<CachedLevel> stacking_;
  bool stackingDirty_ = true;
  bool managed_ = false;
  // The shown windows that are not left out, each with a damage of its own:
  // what changes under a left-out window never reaches the screen, so the
  // root's damage does not see it.
  std::map<xcb_window_t, xcb_damage_damage_t> levelDamages_;
  std::set<std::uint32_t> excludedIds_;
  std::set<std::uint32_t> exceptedIds_;
  // The wallpaper's pixmap as the root last published it (XCB_NONE for
  // none); unknown until read, and again after the property changes.
  std::optional<xcb_pixmap_t> wallpaper_;

  // Display and area captures of same-size NV12 grab and convert only what
  // changed, into a copy of the previous picture.
  bool partial_ = false;
  std::shared_ptr<const PixelBuffer> previous_;
  std::vector<PixelRect> damaged_;  // since the last grab, captured-area coordinates
  bool damageOverflow_ = false;     // too many parts to be worth it: grab it all
  bool lastGrabPartial_ = false;
  Clock::TimePoint pictureTime_;
  // The window whose property changes carry the server's time, and the
  // events read while waiting for one (poll() handles them first).
  xcb_window_t timeWindow_ = XCB_WINDOW_NONE;
  xcb_atom_t timeAtom_ = XCB_ATOM_NONE;
  std::deque<Reply<xcb_generic_event_t>> heldEvents_;
  std::uint64_t pictureSerial_ = 0;
  PixelRect cursorDrawn_;  // where the pointer was painted into `frameShm_`

  bool displaysDirty_ = false;
  bool cursorDirty_ = false;
  int pointerX_ = -1, pointerY_ = -1;
};

}  // namespace quendix::x11
