#include "platform/hotkeys/linux/XcbHotKeyCenter.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "platform/hotkeys/linux/KeySymbols.h"
#include "platform/x11/XcbConnect.h"

namespace quendix {

namespace {

constexpr std::uint32_t kNumLockKeysym = 0xff7f;
constexpr std::uint32_t kAltKeysyms[] = {0xffe9, 0xffea};    // Alt_L Alt_R
constexpr std::uint32_t kSuperKeysyms[] = {0xffeb, 0xffec};  // Super_L Super_R
constexpr std::uint8_t kBadAccess = 10;

using KeySymbols = std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)>;

// The X modifier bits the keys of the desktop's modifier map stand for.
struct ModifierMasks {
  std::uint16_t numLock = 0;
  std::uint16_t alt = XCB_MOD_MASK_1;
  std::uint16_t super = XCB_MOD_MASK_4;
};

}  // namespace

struct XcbHotKeyCenter::State : std::enable_shared_from_this<XcbHotKeyCenter::State> {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  int wakeFd = -1;
  std::atomic<bool> stopping{false};
  std::thread reader;

  struct Grab {
    std::uint32_t id;
    std::vector<xcb_keycode_t> keycodes;
    std::uint16_t modifiers;  // X bits, without the lock bits
    std::uint16_t numLock = 0;
    // What the server granted: key and modifiers with each lock variant.
    std::vector<std::pair<xcb_keycode_t, std::uint16_t>> held;
  };
  // Shared with the reader thread.
  std::mutex mutex;
  std::vector<Grab> grabs;
  std::uint16_t lockMask = XCB_MOD_MASK_LOCK;

  // Main thread only.
  PressHandler handler;
  // Reader thread only: the key and time of the last key release.
  std::optional<std::pair<xcb_keycode_t, xcb_timestamp_t>> lastRelease;

  ~State() {
    if (wakeFd >= 0) close(wakeFd);
    if (connection) xcb_disconnect(connection);
  }

  // Another thread's reply wait may have queued events where poll() cannot
  // see them: make the reader look.
  void wakeReader() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wakeFd, &one, sizeof one);
  }

  ModifierMasks readModifierMasks(xcb_key_symbols_t* symbols) const {
    ModifierMasks masks;
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr),
        &std::free);
    if (!reply) return masks;
    const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    const auto maskOf = [&](std::uint32_t keysym) -> std::uint16_t {
      std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
          xcb_key_symbols_get_keycode(symbols, keysym), &std::free);
      if (!codes) return 0;
      for (int mod = 0; mod < 8; ++mod) {
        for (int i = 0; i < perModifier; ++i) {
          const xcb_keycode_t held = map[mod * perModifier + i];
          if (held == 0) continue;
          for (const xcb_keycode_t* c = codes.get(); *c != XCB_NO_SYMBOL; ++c) {
            if (*c == held) return static_cast<std::uint16_t>(1U << mod);
          }
        }
      }
      return 0;
    };
    masks.numLock = maskOf(kNumLockKeysym);
    for (std::uint32_t keysym : kAltKeysyms) {
      if (const auto m = maskOf(keysym)) {
        masks.alt = m;
        break;
      }
    }
    for (std::uint32_t keysym : kSuperKeysyms) {
      if (const auto m = maskOf(keysym)) {
        masks.super = m;
        break;
      }
    }
    return masks;
  }

  std::vector<std::uint16_t> lockVariants(std::uint16_t numLock) const {
    std::vector<std::uint16_t> variants = {0, XCB_MOD_MASK_LOCK};
    if (numLock != 0) {
      variants.push_back(numLock);
      variants.push_back(static_cast<std::uint16_t>(numLock | XCB_MOD_MASK_LOCK));
    }
    return variants;
  }

  // The X keys and modifier bits of a combination on the current keymap.
  HotKeyStatus resolve(std::uint16_t keyCode, std::uint32_t modifiers, Grab& out) {
    if (!connection || xcb_connection_has_error(connection)) return HotKeyStatus::unavailable;
    const auto keysym = x11hotkeys::keysymForKeyCode(keyCode);
    if (!keysym) return HotKeyStatus::unknownKey;
    KeySymbols symbols(xcb_key_symbols_alloc(connection), &xcb_key_symbols_free);
    if (!symbols) return HotKeyStatus::unavailable;
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
        xcb_key_symbols_get_keycode(symbols.get(), *keysym), &std::free);
    out.keycodes.clear();
    for (const xcb_keycode_t* c = codes.get(); c && *c != XCB_NO_SYMBOL; ++c) {
      if (std::find(out.keycodes.begin(), out.keycodes.end(), *c) == out.keycodes.end()) {
        out.keycodes.push_back(*c);
      }
    }
    if (out.keycodes.empty()) return HotKeyStatus::unknownKey;

    const ModifierMasks masks = readModifierMasks(symbols.get());
    std::uint16_t xMods = 0;
    if (modifiers & hot_key_modifier::shift) xMods |= XCB_MOD_MASK_SHIFT;
    if (modifiers & hot_key_modifier::control) xMods |= XCB_MOD_MASK_CONTROL;
    if (modifiers & hot_key_modifier::option) xMods |= masks.alt;
    if (modifiers & hot_key_modifier::command) xMods |= masks.super;
    out.modifiers = xMods;
    out.numLock = masks.numLock;
    {
      std::lock_guard lock(mutex);
      lockMask = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | masks.numLock);
    }
    return HotKeyStatus::ok;
  }

  // Grabs a resolved combination in every lock state; on any refusal
  // releases what was granted and answers why.
  HotKeyStatus grab(Grab& out) {
    struct Pending {
      xcb_keycode_t keycode;
      std::uint16_t mods;
      xcb_void_cookie_t cookie;
    };
    std::vector<Pending> pending;
    for (xcb_keycode_t keycode : out.keycodes) {
      for (std::uint16_t variant : lockVariants(out.numLock)) {
        const auto mods = static_cast<std::uint16_t>(out.modifiers | variant);
        pending.push_back({keycode, mods,
                           xcb_grab_key_checked(connection, 1, root, mods, keycode,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
      }
    }
    HotKeyStatus status = HotKeyStatus::ok;
    out.held.clear();
    for (const auto& p : pending) {
      std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
          xcb_request_check(connection, p.cookie), &std::free);
      if (!error) {
        out.held.emplace_back(p.keycode, p.mods);
      } else if (status == HotKeyStatus::ok) {
        status = error->error_code == kBadAccess ? HotKeyStatus::taken : HotKeyStatus::unavailable;
      }
    }
    if (xcb_connection_has_error(connection)) status = HotKeyStatus::unavailable;
    if (status != HotKeyStatus::ok) ungrab(out);
    wakeReader();
    return status;
  }

  // Returns once the server has released the keys, so another client's
  // grab right after finds them free.
  void ungrab(const Grab& g) {
    for (const auto& [keycode, mods] : g.held) xcb_ungrab_key(connection, keycode, root, mods);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    wakeReader();
  }

  // Whether one of our own grabs holds the combination: a trial grab would
  // silently replace it and its release drop it.
  bool holds(const Grab& candidate) {
    std::lock_guard lock(mutex);
    return std::any_of(grabs.begin(), grabs.end(), [&](const Grab& g) {
      return g.modifiers == candidate.modifiers && g.keycodes == candidate.keycodes;
    });
  }

  static void read(const std::shared_ptr<State>& self) {
    pthread_setname_np(pthread_self(), "quendix.hotkeys");
    xcb_connection_t* c = self->connection;
    const int xFd = xcb_get_file_descriptor(c);
    while (!self->stopping.load()) {
      while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
        const auto type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
          self->pressed(*reinterpret_cast<const xcb_key_press_event_t*>(event.get()));
        } else if (type == XCB_KEY_RELEASE) {
          const auto& release = *reinterpret_cast<const xcb_key_release_event_t*>(event.get());
          self->lastRelease = {release.detail, release.time};
        }
      }
      if (xcb_connection_has_error(c)) return;
      pollfd fds[2] = {{xFd, POLLIN, 0}, {self->wakeFd, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents & POLLIN) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(self->wakeFd, &count, sizeof count);
      }
    }
  }

  void pressed(const xcb_key_press_event_t& event) {
    // A held key repeats as a release and a press with the same time stamp;
    // only the first press counts, or holding the open-recorder key would
    // open the recorder and then start a recording.
    if (lastRelease && lastRelease->first == event.detail && lastRelease->second == event.time) {
      return;
    }
    std::optional<std::uint32_t> id;
    {
      std::lock_guard lock(mutex);
      const auto relevant = static_cast<std::uint16_t>(
          event.state & 0xff & ~lockMask);  // key and pointer buttons beyond bit 7 ignored
      for (const auto& g : grabs) {
        if (g.modifiers == relevant &&
            std::find(g.keycodes.begin(), g.keycodes.end(), event.detail) != g.keycodes.end()) {
          id = g.id;
          break;
        }
      }
    }
    if (!id) return;
    DispatchQueue::main().async([weak = weak_from_this(), id = *id] {
      const auto self = weak.lock();
      if (self && self->handler) self->handler(id);
    });
  }
};

XcbHotKeyCenter::XcbHotKeyCenter(const std::string& display) : state_(std::make_shared<State>()) {
  int screenNumber = 0;
  xcb_connection_t* c = x11::connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    return;
  }
  state_->connection = c;
  state_->root = it.data->root;
  state_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  state_->reader = std::thread([state = state_] { State::read(state); });
}

XcbHotKeyCenter::~XcbHotKeyCenter() {
  if (!state_->connection) return;
  {
    std::vector<State::Grab> grabs;
    {
      std::lock_guard lock(state_->mutex);
      grabs.swap(state_->grabs);
    }
    for (const auto& g : grabs) state_->ungrab(g);
  }
  state_->stopping.store(true);
  state_->wakeReader();
  if (state_->reader.joinable()) state_->reader.join();
}

bool XcbHotKeyCenter::isAvailable() const {
  return state_->connection && !xcb_connection_has_error(state_->connection);
}

void XcbHotKeyCenter::setPressHandler(PressHandler handler) {
  state_->handler = std::move(handler);
}

HotKeyStatus XcbHotKeyCenter::registerHotKey(std::uint32_t id, std::uint16_t keyCode,
                                             std::uint32_t modifiers) {
  State::Grab grab{id, {}, 0, 0, {}};
  HotKeyStatus status = state_->resolve(keyCode, modifiers, grab);
  if (status == HotKeyStatus::ok) status = state_->grab(grab);
  if (status == HotKeyStatus::ok) {
    std::lock_guard lock(state_->mutex);
    state_->grabs.push_back(std::move(grab));
  }
  return status;
}

void XcbHotKeyCenter::unregisterHotKey(std::uint32_t id) {
  std::optional<State::Grab> removed;
  {
    std::lock_guard lock(state_->mutex);
    const auto it = std::find_if(state_->grabs.begin(), state_->grabs.end(),
                                 [&](const State::Grab& g) { return g.id == id; });
    if (it == state_->grabs.end()) return;
    removed = std::move(*it);
    state_->grabs.erase(it);
  }
  state_->ungrab(*removed);
}

HotKeyStatus XcbHotKeyCenter::tryHotKey(std::uint16_t keyCode, std::uint32_t modifiers) {
  State::Grab grab{0, {}, 0, 0, {}};
  HotKeyStatus status = state_->resolve(keyCode, modifiers, grab);
  if (status != HotKeyStatus::ok || state_->holds(grab)) return status;
  status = state_->grab(grab);
  if (status == HotKeyStatus::ok) state_->ungrab(grab);
  return status;
}

bool XcbHotKeyCenter::isSystemHotKey(std::uint16_t, std::uint32_t) const {
  return false;
}

}  // namespace quendix
