#include "launcher/linux/X11ScreenSource.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace quendix::launcher {

namespace {

using x11::Reply;

struct RawScreen {
  std::uint32_t id = 0;
  std::string name;
  std::optional<std::string> uuid;
  Rect frame;
  bool primary = false;
};

std::uint64_t fnv1a(const std::string& bytes, std::uint64_t seed) {
  std::uint64_t hash = seed;
  for (const unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

std::string atomName(xcb_connection_t* c, xcb_atom_t atom) {
  Reply<xcb_get_atom_name_reply_t> r(
      xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
  if (!r) return {};
  return std::string(xcb_get_atom_name_name(r.get()),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(r.get())));
}

std::optional<std::string> outputName(xcb_connection_t* c, xcb_randr_output_t output) {
  Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
      c, xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME), nullptr));
  if (!info) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                     static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
}

std::optional<std::string> outputEDID(xcb_connection_t* c, xcb_randr_output_t output,
                                      xcb_atom_t edid) {
  if (edid == XCB_ATOM_NONE) return std::nullopt;
  Reply<xcb_randr_get_output_property_reply_t> r(xcb_randr_get_output_property_reply(
      c, xcb_randr_get_output_property(c, output, edid, XCB_ATOM_ANY, 0, 256, 0, 0), nullptr));
  if (!r || r->format != 8) return std::nullopt;
  const int length = xcb_randr_get_output_property_data_length(r.get());
  if (length <= 0) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(xcb_randr_get_output_property_data(r.get())),
                     static_cast<std::size_t>(length));
}

}  // namespace

X11ScreenSource::X11ScreenSource(std::string display) : x_(std::move(display)) {}

X11ScreenSource::~X11ScreenSource() = default;

std::string X11ScreenSource::uuidFromEDID(const std::string& edid) {
  const std::uint64_t high = fnv1a(edid, 0xCBF29CE484222325ull);
  const std::uint64_t low = fnv1a(edid, 0x84222325CBF29CE4ull);
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                static_cast<unsigned>(low >> 48),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return text;
}

std::vector<LauncherScreen> X11ScreenSource::screens() {
  std::lock_guard lock(mutex_);
  return readScreens();
}

std::vector<LauncherScreen> X11ScreenSource::readScreens() {
  xcb_connection_t* c = x_.connect();
  if (!c) return {};
  std::vector<RawScreen> raw;
  Reply<xcb_randr_get_monitors_reply_t> monitors(
      xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, x_.root(), 1), nullptr));
  if (monitors) {
    auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get());
    for (; it.rem; xcb_randr_monitor_info_next(&it)) {
      const xcb_randr_monitor_info_t* m = it.data;
      RawScreen s;
      const int outputs = xcb_randr_monitor_info_outputs_length(m);
      s.frame = Rect{double(m->x), double(m->y), double(m->width), double(m->height)};
      s.primary = m->primary != 0;
      if (outputs > 0) {
        const xcb_randr_output_t output = xcb_randr_monitor_info_outputs(m)[0];
        s.id = output;
        s.name = outputName(c, output).value_or("");
        if (const auto edid = outputEDID(c, output, x_.atom("EDID"))) s.uuid = uuidFromEDID(*edid);
      } else {
        s.id = m->name;
      }
      if (s.name.empty()) s.name = atomName(c, m->name);
      if (!s.uuid && !s.name.empty()) s.uuid = s.name;
      raw.push_back(std::move(s));
    }
  }
  if (raw.empty()) {
    raw.push_back(RawScreen{
        1, "Display", std::string("Display"),
        Rect{0, 0, double(x_.screen()->width_in_pixels), double(x_.screen()->height_in_pixels)},
        true});
  }
  std::stable_partition(raw.begin(), raw.end(), [](const RawScreen& s) { return s.primary; });

  std::optional<Rect> workArea;
  if (const auto v = x_.cardinals(x_.root(), "_NET_WORKAREA", 4, XCB_ATOM_CARDINAL);
      v.size() >= 4) {
    workArea = Rect{double(v[0]), double(v[1]), double(v[2]), double(v[3])};
  }

  const double firstHeight = raw.front().frame.height;
  std::vector<LauncherScreen> out;
  for (const auto& s : raw) {
    Rect visible = s.frame;
    if (workArea) {
      if (const auto inside = s.frame.intersection(*workArea)) visible = *inside;
    }
    out.push_back(LauncherScreen{s.id, s.uuid, s.name, flipped(s.frame, firstHeight),
                                 flipped(visible, firstHeight), 1});
  }
  return out;
}

Point X11ScreenSource::mouseLocation() {
  std::lock_guard lock(mutex_);
  xcb_connection_t* c = x_.connect();
  if (!c) return {};
  Reply<xcb_query_pointer_reply_t> pointer(
      xcb_query_pointer_reply(c, xcb_query_pointer(c, x_.root()), nullptr));
  if (!pointer) return {};
  const auto screens = readScreens();
  // Screen coordinates against the first screen's height.
  const double height = screens.empty() ? 0.0 : screens.front().frame.height;
  return {double(pointer->root_x), height - double(pointer->root_y)};
}

}  // namespace quendix::launcher
