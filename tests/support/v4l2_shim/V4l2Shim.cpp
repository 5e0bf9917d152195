// A V4L2 camera without a kernel driver, for tests: loaded before libc
// (LD_PRELOAD=libquendix_v4l2_shim.so, or linked into a test program), it
// answers open/close/ioctl/mmap/munmap/poll on one device path with a
// streaming camera that sends the picture of ShimPattern.h, and adds that
// path to the listing of its folder (readdir), so that whatever globs
// /dev/video* finds it. Other paths and descriptors go to libc untouched.
// Only memory-mapped streaming is served; read(), select(), epoll and
// stat() of the device are not.
//
// The program sees it as any camera: the camera list and the permission
// probe find the path in /dev, and its unique id is its bus,
// "platform:v4l2-shim" (the "SelectedCameraSource" to choose it), e.g.
//   LD_PRELOAD=<build>/tests/support/v4l2_shim/libquendix_v4l2_shim.so <program>
//
// Environment, read at each open of the device (and at each listing):
//   QUENDIX_V4L2_SHIM_DEVICE      the device path (default /dev/video0)
//   QUENDIX_V4L2_SHIM_FORMATS     formats and sizes offered, in order, e.g.
//                                 "YUYV:640x480,1280x720;MJPG:1280x720"
//                                 (default: YUYV then MJPG, each at 640x480
//                                 and 1280x720)
//   QUENDIX_V4L2_SHIM_PADDING     bytes after each YUYV row (bytesperline =
//                                 2 * width + padding; default 0)
//   QUENDIX_V4L2_SHIM_RATES       frame rates offered at every size, e.g.
//                                 "30,15,5" (the default); a camera runs at
//                                 the slowest until VIDIOC_S_PARM asks
//   QUENDIX_V4L2_SHIM_GONE_AFTER  the camera goes away once it has sent this
//                                 many frames (default: never)
//   QUENDIX_V4L2_SHIM_GONE_AS     how it goes: "unplug" (default: poll
//                                 reports POLLERR|POLLHUP, every request
//                                 fails with ENODEV, and the path leaves the
//                                 listing and fails to open with ENOENT until
//                                 these settings change) or "enodev" (only
//                                 VIDIOC_DQBUF fails, with ENODEV)
//   QUENDIX_V4L2_SHIM_NAME        the card name (default "Shim Camera"); the
//                                 bus is "platform:v4l2-shim"
//   QUENDIX_V4L2_SHIM_CIRCLE      "1": a dark disc in the middle of the
//                                 picture (ShimPattern.h), whose shape tells
//                                 a stretched picture from a kept one
//   QUENDIX_V4L2_SHIM_TAKEN_BEFORE_MS  each buffer's timestamp is this long
//                                 before its dequeue, as a driver stamps the
//                                 moment a picture was taken (default 0)
//   QUENDIX_V4L2_SHIM_STAMPS      "monotonic" (default: CLOCK_MONOTONIC,
//                                 flagged so) or "copy" (flagged as a time
//                                 copied from elsewhere, on no host clock)
//   QUENDIX_V4L2_SHIM_TIMECODE    "1": YUYV pictures carry their timestamp's
//                                 milliseconds (ShimPattern.h, timecodeBits)
//                                 as a row of black and white blocks
//   QUENDIX_V4L2_SHIM_LOG         a file that gets one line per
//                                 VIDIOC_STREAMON: "stream <fourcc> <w>x<h>
//                                 bytesperline=<n> interval=<num>/<den>",
//                                 and "close" when a device that streamed
//                                 is closed
//
// Motion-JPEG pictures are encoded once per size (FFmpeg, 4:2:2, full
// range); YUYV is BT.601 video range, with 0xEE in the padding.
#undef _FORTIFY_SOURCE

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "support/v4l2_shim/ShimPattern.h"

namespace {

using namespace quendix::test::v4l2shim;

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using CloseFn = int (*)(int);
using IoctlFn = int (*)(int, unsigned long, ...);
using MmapFn = void* (*)(void*, size_t, int, int, int, off_t);
using MunmapFn = int (*)(void*, size_t);
using PollFn = int (*)(pollfd*, nfds_t, int);
using ReaddirFn = dirent* (*)(DIR*);
using Readdir64Fn = dirent64* (*)(DIR*);
using ClosedirFn = int (*)(DIR*);

#define REAL(name, type)                             \
  static const type real_##name = real<type>(#name); \
  (void)0

// ---- Settings -----------------------------------------------------------

struct Offer {
  std::uint32_t fourcc = 0;
  std::vector<std::pair<int, int>> sizes;
};

struct Settings {
  std::string device = "/dev/video0";
  std::vector<Offer> offers;
  int padding = 0;
  std::vector<int> rates;  // fastest first
  long goneAfter = -1;
  bool unplug = true;
  bool circle = false;
  long takenBeforeMs = 0;
  bool monotonicStamps = true;
  bool timecode = false;
  std::string name = "Shim Camera";
  std::string log;
  std::string key;  // every setting, to tell one camera from the next
};

std::string env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == separator) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

std::uint32_t fourccOf(const std::string& text) {
  if (text.size() != 4) return 0;
  return v4l2_fourcc(text[0], text[1], text[2], text[3]);
}

std::string fourccText(std::uint32_t fourcc) {
  return {char(fourcc & 0xff), char((fourcc >> 8) & 0xff), char((fourcc >> 16) & 0xff),
          char((fourcc >> 24) & 0xff)};
}

Settings readSettings() {
  Settings s;
  s.device = env("QUENDIX_V4L2_SHIM_DEVICE", "/dev/video0");
  const std::string formats =
      env("QUENDIX_V4L2_SHIM_FORMATS", "YUYV:640x480,1280x720;MJPG:640x480,1280x720");
  for (const auto& item : split(formats, ';')) {
    const auto colon = item.find(':');
    if (colon == std::string::npos) continue;
    Offer offer;
    offer.fourcc = fourccOf(item.substr(0, colon));
    if (offer.fourcc != V4L2_PIX_FMT_YUYV && offer.fourcc != V4L2_PIX_FMT_MJPEG) continue;
    for (const auto& size : split(item.substr(colon + 1), ',')) {
      int w = 0;
      int h = 0;
      if (std::sscanf(size.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w % 2 == 0) {
        offer.sizes.emplace_back(w, h);
      }
    }
    if (!offer.sizes.empty()) s.offers.push_back(offer);
  }
  s.padding = std::max(0, std::atoi(env("QUENDIX_V4L2_SHIM_PADDING", "0").c_str()));
  for (const auto& rate : split(env("QUENDIX_V4L2_SHIM_RATES", "30,15,5"), ',')) {
    if (const int r = std::atoi(rate.c_str()); r > 0) s.rates.push_back(r);
  }
  std::sort(s.rates.rbegin(), s.rates.rend());
  if (s.rates.empty()) s.rates.push_back(30);
  const std::string gone = env("QUENDIX_V4L2_SHIM_GONE_AFTER", "");
  if (!gone.empty()) s.goneAfter = std::atol(gone.c_str());
  s.unplug = env("QUENDIX_V4L2_SHIM_GONE_AS", "unplug") != "enodev";
  s.name = env("QUENDIX_V4L2_SHIM_NAME", "Shim Camera");
  s.log = env("QUENDIX_V4L2_SHIM_LOG", "");
  s.circle = env("QUENDIX_V4L2_SHIM_CIRCLE", "") == "1";
  s.takenBeforeMs = std::max(0L, std::atol(env("QUENDIX_V4L2_SHIM_TAKEN_BEFORE_MS", "0").c_str()));
  s.monotonicStamps = env("QUENDIX_V4L2_SHIM_STAMPS", "monotonic") != "copy";
  s.timecode = env("QUENDIX_V4L2_SHIM_TIMECODE", "") == "1";
  s.key = s.device + "|" + formats + "|" + std::to_string(s.padding) + "|" +
          env("QUENDIX_V4L2_SHIM_RATES", "") + "|" + gone + "|" + (s.unplug ? "u" : "e") + "|" +
          s.name + "|" + (s.circle ? "o" : "-") + "|" + std::to_string(s.takenBeforeMs) +
          (s.monotonicStamps ? "m" : "c") + (s.timecode ? "t" : "-");
  return s;
}

// ---- Pictures -----------------------------------------------------------

std::vector<std::uint8_t> yuyvPicture(int width, int height, int padding, bool circle) {
  const int pitch = width * 2 + padding;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(pitch) * height, 0xEE);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = out.data() + static_cast<std::size_t>(pitch) * y;
    for (int x = 0; x < width; x += 2) {
      const Ycc a = videoRangeYcc(patternAt(x, y, width, height, circle));
      const Ycc b = videoRangeYcc(patternAt(x + 1, y, width, height, circle));
      row[x * 2 + 0] = static_cast<std::uint8_t>(a.y);
      row[x * 2 + 1] = static_cast<std::uint8_t>((a.cb + b.cb + 1) / 2);
      row[x * 2 + 2] = static_cast<std::uint8_t>(b.y);
      row[x * 2 + 3] = static_cast<std::uint8_t>((a.cr + b.cr + 1) / 2);
    }
  }
  return out;
}

void paintTimecode(std::uint8_t* picture, int width, int height, std::uint32_t pitch,
                   long long millis) {
  const Timecode code = timecodeLayout(width, height);
  for (int bit = 0; bit < kTimecodeBits; ++bit) {
    const bool one = (millis >> (kTimecodeBits - 1 - bit)) & 1;
    for (int y = code.top; y < code.top + code.height; ++y) {
      std::uint8_t* row = picture + static_cast<std::size_t>(pitch) * y;
      for (int x = code.left + bit * code.block; x < code.left + (bit + 1) * code.block; ++x) {
        row[x * 2] = one ? 235 : 16;
        row[x * 2 + 1] = 128;
      }
    }
  }
}

std::vector<std::uint8_t> jpegPicture(int width, int height, bool circle) {
  std::vector<std::uint8_t> out;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  if (context && frame && packet) {
    context->width = width;
    context->height = height;
    context->pix_fmt = AV_PIX_FMT_YUVJ422P;
    context->time_base = {1, 30};
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = FF_QP2LAMBDA * 2;
    frame->format = context->pix_fmt;
    frame->width = width;
    frame->height = height;
    if (avcodec_open2(context, codec, nullptr) == 0 && av_frame_get_buffer(frame, 0) == 0) {
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const Ycc c = fullRangeYcc(patternAt(x, y, width, height, circle));
          frame->data[0][y * frame->linesize[0] + x] = static_cast<std::uint8_t>(c.y);
          if (x % 2 == 0) {
            const Ycc d = fullRangeYcc(patternAt(x + 1, y, width, height, circle));
            frame->data[1][y * frame->linesize[1] + x / 2] =
                static_cast<std::uint8_t>((c.cb + d.cb + 1) / 2);
            frame->data[2][y * frame->linesize[2] + x / 2] =
                static_cast<std::uint8_t>((c.cr + d.cr + 1) / 2);
          }
        }
      }
      frame->quality = context->global_quality;
      frame->pts = 0;
      if (avcodec_send_frame(context, frame) == 0 && avcodec_send_frame(context, nullptr) == 0 &&
          avcodec_receive_packet(context, packet) == 0) {
        out.assign(packet->data, packet->data + packet->size);
      }
    }
  }
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  return out;
}

// ---- One opened device --------------------------------------------------

struct Buffer {
  std::uint8_t* memory = nullptr;
  std::size_t length = 0;
  bool queued = false;
  std::uint32_t bytesUsed = 0;
};

struct Region {
  std::size_t length = 0;
  bool mapped = false;
  bool owned = true;  // false once its device let go of it: unmapped for real then
};

struct Device {
  Settings settings;
  bool nonBlocking = false;
  std::uint32_t fourcc = 0;
  int width = 0;
  int height = 0;
  int rate = 0;
  std::vector<Buffer> buffers;
  std::deque<unsigned> queue;
  bool streaming = false;
  bool streamed = false;
  std::uint64_t pending = 0;
  std::uint32_t sequence = 0;
  long sent = 0;
  bool gone = false;
  const std::vector<std::uint8_t>* picture = nullptr;
};

struct Listing {
  bool sawName = false;
  bool added = false;
  dirent64 entry{};
};

struct State {
  std::mutex mutex;
  std::map<int, Device> devices;
  std::map<void*, Region> regions;
  std::set<std::string> unplugged;
  std::map<std::string, std::vector<std::uint8_t>> pictures;
  std::map<DIR*, Listing> listings;
};

State& state() {
  static State* s = new State;  // never destroyed: libc calls may come after exit
  return *s;
}

std::size_t pageRounded(std::size_t n) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (n + page - 1) / page * page;
}

std::uint32_t bytesPerLine(const Device& d) {
  return d.fourcc == V4L2_PIX_FMT_YUYV
             ? static_cast<std::uint32_t>(d.width * 2 + d.settings.padding)
             : 0;
}

std::uint32_t imageSize(const Device& d) {
  return d.fourcc == V4L2_PIX_FMT_YUYV ? bytesPerLine(d) * static_cast<std::uint32_t>(d.height)
                                       : static_cast<std::uint32_t>(d.width * d.height * 2);
}

const Offer* offerFor(const Settings& s, std::uint32_t fourcc) {
  for (const auto& offer : s.offers) {
    if (offer.fourcc == fourcc) return &offer;
  }
  return nullptr;
}

void fillFormat(const Device& d, v4l2_format& f) {
  f.fmt.pix.width = static_cast<std::uint32_t>(d.width);
  f.fmt.pix.height = static_cast<std::uint32_t>(d.height);
  f.fmt.pix.pixelformat = d.fourcc;
  f.fmt.pix.field = V4L2_FIELD_NONE;
  f.fmt.pix.bytesperline = bytesPerLine(d);
  f.fmt.pix.sizeimage = imageSize(d);
  f.fmt.pix.colorspace =
      d.fourcc == V4L2_PIX_FMT_MJPEG ? V4L2_COLORSPACE_JPEG : V4L2_COLORSPACE_SRGB;
}

// The offered format nearest to what `f` asks for: its format if offered,
// and the offered size closest to its size.
void nearest(const Settings& s, const v4l2_format& f, Device& out) {
  const Offer* offer = offerFor(s, f.fmt.pix.pixelformat);
  if (!offer) offer = &s.offers.front();
  auto best = offer->sizes.front();
  long bestDistance = -1;
  for (const auto& size : offer->sizes) {
    const long distance = std::labs(long(size.first) - long(f.fmt.pix.width)) +
                          std::labs(long(size.second) - long(f.fmt.pix.height));
    if (bestDistance < 0 || distance < bestDistance) {
      best = size;
      bestDistance = distance;
    }
  }
  out.fourcc = offer->fourcc;
  out.width = best.first;
  out.height = best.second;
}

const std::vector<std::uint8_t>* pictureFor(State& st, const Device& d) {
  const std::string key = fourccText(d.fourcc) + std::to_string(d.width) + "x" +
                          std::to_string(d.height) + "+" + std::to_string(d.settings.padding) +
                          (d.settings.circle ? "o" : "");
  auto it = st.pictures.find(key);
  if (it == st.pictures.end()) {
    it = st.pictures
             .emplace(key,
                      d.fourcc == V4L2_PIX_FMT_MJPEG
                          ? jpegPicture(d.width, d.height, d.settings.circle)
                          : yuyvPicture(d.width, d.height, d.settings.padding, d.settings.circle))
             .first;
  }
  return &it->second;
}

void releaseBuffers(State& st, Device& d) {
  MunmapFn realMunmap = real<MunmapFn>("munmap");
  for (auto& b : d.buffers) {
    auto it = st.regions.find(b.memory);
    if (it == st.regions.end()) continue;
    if (it->second.mapped) {
      it->second.owned = false;
    } else {
      realMunmap(b.memory, it->second.length);
      st.regions.erase(it);
    }
  }
  d.buffers.clear();
  d.queue.clear();
}

void setTimer(int fd, int rate) {
  itimerspec period{};
  if (rate > 0) {
    const long nanos = 1000000000L / rate;
    period.it_interval = {nanos / 1000000000L, nanos % 1000000000L};
    period.it_value = period.it_interval;
  }
  timerfd_settime(fd, 0, &period, nullptr);
}

bool dueToGo(const Device& d) {
  return d.streaming && d.settings.goneAfter >= 0 && d.sent >= d.settings.goneAfter;
}

void goAway(State& st, Device& d) {
  d.gone = true;
  if (d.settings.unplug) st.unplugged.insert(d.settings.key);
}

int fail(int code) {
  errno = code;
  return -1;
}

// Takes the timer's expirations into `pending`, waiting for one when the
// device was opened blocking; called without the lock.
void collectFrames(int fd, bool wait) {
  REAL(poll, PollFn);
  std::uint64_t expirations = 0;
  for (;;) {
    const ssize_t n = read(fd, &expirations, sizeof expirations);
    if (n == sizeof expirations) break;
    if (!wait || (n < 0 && errno != EAGAIN)) return;
    pollfd p{fd, POLLIN, 0};
    real_poll(&p, 1, -1);
  }
  State& st = state();
  std::lock_guard lock(st.mutex);
  auto it = st.devices.find(fd);
  if (it != st.devices.end()) it->second.pending += expirations;
}

int dequeue(int fd, v4l2_buffer* b) {
  bool wait = false;
  {
    State& st = state();
    std::lock_guard lock(st.mutex);
    auto it = st.devices.find(fd);
    if (it == st.devices.end()) return fail(EBADF);
    const Device& d = it->second;
    if (d.gone) return fail(ENODEV);
    if (!d.streaming) return fail(EINVAL);
    wait = !d.nonBlocking && d.pending == 0 && !dueToGo(d);
  }
  collectFrames(fd, wait);
  State& st = state();
  std::lock_guard lock(st.mutex);
  auto it = st.devices.find(fd);
  if (it == st.devices.end()) return fail(EBADF);
  Device& d = it->second;
  if (d.gone) return fail(ENODEV);
  if (dueToGo(d)) {
    goAway(st, d);
    return fail(ENODEV);
  }
  if (d.pending == 0 || d.queue.empty()) return fail(EAGAIN);
  // Like a driver, keep no more finished frames than there are buffers.
  d.pending = std::min<std::uint64_t>(d.pending, d.queue.size()) - 1;
  const unsigned index = d.queue.front();
  d.queue.pop_front();
  Buffer& buffer = d.buffers[index];
  const std::size_t n = std::min(buffer.length, d.picture->size());
  std::memcpy(buffer.memory, d.picture->data(), n);
  buffer.queued = false;
  buffer.bytesUsed = static_cast<std::uint32_t>(n);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long takenUs = (static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000) -
                            d.settings.takenBeforeMs * 1000;
  if (d.settings.timecode && d.fourcc == V4L2_PIX_FMT_YUYV) {
    paintTimecode(static_cast<std::uint8_t*>(buffer.memory), d.width, d.height, bytesPerLine(d),
                  takenUs / 1000);
  }
  *b = {};
  b->index = index;
  b->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  b->memory = V4L2_MEMORY_MMAP;
  b->bytesused = buffer.bytesUsed;
  b->length = static_cast<std::uint32_t>(buffer.length);
  b->m.offset = index * static_cast<std::uint32_t>(buffer.length);
  b->field = V4L2_FIELD_NONE;
  b->flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_DONE |
             (d.settings.monotonicStamps ? V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC
                                         : V4L2_BUF_FLAG_TIMESTAMP_COPY);
  b->sequence = d.sequence++;
  // A copied time is on a clock of its own: here far from the host's.
  const long long stampUs = d.settings.monotonicStamps ? takenUs : takenUs / 7 + 12345;
  b->timestamp = {static_cast<time_t>(stampUs / 1000000),
                  static_cast<suseconds_t>(stampUs % 1000000)};
  ++d.sent;
  return 0;
}

int deviceIoctl(int fd, unsigned long request, void* arg) {
  if (request == VIDIOC_DQBUF) return dequeue(fd, static_cast<v4l2_buffer*>(arg));
  State& st = state();
  std::lock_guard lock(st.mutex);
  auto found = st.devices.find(fd);
  if (found == st.devices.end()) return fail(EBADF);
  Device& d = found->second;
  if (d.gone && d.settings.unplug) return fail(ENODEV);
  switch (request) {
    case VIDIOC_QUERYCAP: {
      auto* cap = static_cast<v4l2_capability*>(arg);
      *cap = {};
      std::snprintf(reinterpret_cast<char*>(cap->driver), sizeof cap->driver, "v4l2-shim");
      std::snprintf(reinterpret_cast<char*>(cap->card), sizeof cap->card, "%s",
                    d.settings.name.c_str());
      std::snprintf(reinterpret_cast<char*>(cap->bus_info), sizeof cap->bus_info,
                    "platform:v4l2-shim");
      cap->version = 0x060100;
      cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
      cap->capabilities = cap->device_caps | V4L2_CAP_DEVICE_CAPS;
      return 0;
    }
    case VIDIOC_ENUMINPUT: {
      auto* input = static_cast<v4l2_input*>(arg);
      if (input->index != 0) return fail(EINVAL);
      *input = {};
      std::snprintf(reinterpret_cast<char*>(input->name), sizeof input->name, "Camera");
      input->type = V4L2_INPUT_TYPE_CAMERA;
      return 0;
    }
    case VIDIOC_G_INPUT:
      *static_cast<int*>(arg) = 0;
      return 0;
    case VIDIOC_S_INPUT:
      return *static_cast<int*>(arg) == 0 ? 0 : fail(EINVAL);
    case VIDIOC_ENUM_FMT: {
      auto* desc = static_cast<v4l2_fmtdesc*>(arg);
      if (desc->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || desc->index >= d.settings.offers.size()) {
        return fail(EINVAL);
      }
      const std::uint32_t fourcc = d.settings.offers[desc->index].fourcc;
      const std::uint32_t index = desc->index;
      *desc = {};
      desc->index = index;
      desc->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      desc->pixelformat = fourcc;
      desc->flags = fourcc == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
      std::snprintf(reinterpret_cast<char*>(desc->description), sizeof desc->description, "%s",
                    fourcc == V4L2_PIX_FMT_MJPEG ? "Motion-JPEG" : "YUYV 4:2:2");
      return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
      auto* size = static_cast<v4l2_frmsizeenum*>(arg);
      const Offer* offer = offerFor(d.settings, size->pixel_format);
      if (!offer || size->index >= offer->sizes.size()) return fail(EINVAL);
      size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
      size->discrete.width = static_cast<std::uint32_t>(offer->sizes[size->index].first);
      size->discrete.height = static_cast<std::uint32_t>(offer->sizes[size->index].second);
      return 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
      auto* interval = static_cast<v4l2_frmivalenum*>(arg);
      if (!offerFor(d.settings, interval->pixel_format) ||
          interval->index >= d.settings.rates.size()) {
        return fail(EINVAL);
      }
      interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
      interval->discrete = {1, static_cast<std::uint32_t>(d.settings.rates[interval->index])};
      return 0;
    }
    case VIDIOC_G_FMT: {
      auto* f = static_cast<v4l2_format*>(arg);
      if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return fail(EINVAL);
      fillFormat(d, *f);
      return 0;
    }
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT: {
      auto* f = static_cast<v4l2_format*>(arg);
      if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return fail(EINVAL);
      if (request == VIDIOC_S_FMT && !d.buffers.empty()) return fail(EBUSY);
      Device chosen = d;
      nearest(d.settings, *f, chosen);
      fillFormat(chosen, *f);
      if (request == VIDIOC_S_FMT) {
        d.fourcc = chosen.fourcc;
        d.width = chosen.width;
        d.height = chosen.height;
      }
      return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
      auto* p = static_cast<v4l2_streamparm*>(arg);
      if (p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return fail(EINVAL);
      if (request == VIDIOC_S_PARM) {
        const auto& asked = p->parm.capture.timeperframe;
        if (asked.numerator && asked.denominator) {
          const double wanted = double(asked.denominator) / asked.numerator;
          int best = d.settings.rates.front();
          for (int rate : d.settings.rates) {
            if (std::abs(rate - wanted) < std::abs(best - wanted)) best = rate;
          }
          d.rate = best;
        }
      }
      p->parm.capture = {};
      p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
      p->parm.capture.timeperframe = {1, static_cast<std::uint32_t>(d.rate)};
      p->parm.capture.readbuffers = 0;
      return 0;
    }
    case VIDIOC_REQBUFS: {
      auto* r = static_cast<v4l2_requestbuffers*>(arg);
      if (r->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || r->memory != V4L2_MEMORY_MMAP) {
        return fail(EINVAL);
      }
      if (d.streaming) return fail(EBUSY);
      releaseBuffers(st, d);
      r->count = std::min<std::uint32_t>(r->count, 8);
      const std::size_t length = pageRounded(imageSize(d));
      MmapFn realMmap = real<MmapFn>("mmap");
      for (std::uint32_t i = 0; i < r->count; ++i) {
        void* memory =
            realMmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return fail(ENOMEM);
        st.regions[memory] = {length, false, true};
        d.buffers.push_back({static_cast<std::uint8_t*>(memory), length, false, 0});
      }
      d.picture = pictureFor(st, d);
      return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF: {
      auto* b = static_cast<v4l2_buffer*>(arg);
      if (b->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b->index >= d.buffers.size()) {
        return fail(EINVAL);
      }
      Buffer& buffer = d.buffers[b->index];
      if (request == VIDIOC_QBUF) {
        if (buffer.queued) return fail(EINVAL);
        buffer.queued = true;
        d.queue.push_back(b->index);
      }
      const bool mapped = st.regions.count(buffer.memory) && st.regions[buffer.memory].mapped;
      b->memory = V4L2_MEMORY_MMAP;
      b->length = static_cast<std::uint32_t>(buffer.length);
      b->m.offset = b->index * static_cast<std::uint32_t>(buffer.length);
      b->bytesused = buffer.bytesUsed;
      b->flags = (buffer.queued ? V4L2_BUF_FLAG_QUEUED : 0) | (mapped ? V4L2_BUF_FLAG_MAPPED : 0);
      return 0;
    }
    case VIDIOC_STREAMON: {
      if (d.buffers.empty()) return fail(EINVAL);
      if (d.streaming) return 0;
      d.streaming = true;
      d.streamed = true;
      d.pending = 0;
      setTimer(fd, d.rate);
      if (!d.settings.log.empty()) {
        if (FILE* log = std::fopen(d.settings.log.c_str(), "a")) {
          std::fprintf(log, "stream %s %dx%d bytesperline=%u interval=1/%d\n",
                       fourccText(d.fourcc).c_str(), d.width, d.height, bytesPerLine(d), d.rate);
          std::fclose(log);
        }
      }
      return 0;
    }
    case VIDIOC_STREAMOFF: {
      d.streaming = false;
      d.pending = 0;
      setTimer(fd, 0);
      for (auto& b : d.buffers) b.queued = false;
      d.queue.clear();
      return 0;
    }
    default:
      return fail(request == VIDIOC_QUERYCTRL || request == VIDIOC_S_CTRL ||
                          request == VIDIOC_G_CTRL
                      ? EINVAL
                      : ENOTTY);
  }
}

bool isDevicePath(const char* path) {
  return path && std::strcmp(path, env("QUENDIX_V4L2_SHIM_DEVICE", "/dev/video0").c_str()) == 0;
}

int openDevice(int flags) {
  Settings settings = readSettings();
  State& st = state();
  {
    std::lock_guard lock(st.mutex);
    if (settings.offers.empty() || st.unplugged.count(settings.key)) return fail(ENOENT);
  }
  const int fd =
      timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | ((flags & O_CLOEXEC) ? TFD_CLOEXEC : 0));
  if (fd < 0) return -1;
  Device d;
  d.settings = std::move(settings);
  d.nonBlocking = flags & O_NONBLOCK;
  d.fourcc = d.settings.offers.front().fourcc;
  d.width = d.settings.offers.front().sizes.front().first;
  d.height = d.settings.offers.front().sizes.front().second;
  d.rate = d.settings.rates.back();
  std::lock_guard lock(st.mutex);
  st.devices[fd] = std::move(d);
  return fd;
}

bool isDevice(int fd) {
  State& st = state();
  std::lock_guard lock(st.mutex);
  return st.devices.count(fd) != 0;
}

template <typename Entry>
Entry* listed(DIR* dir, Entry* entry) {
  static_assert(sizeof(dirent) == sizeof(dirent64));
  const std::string device = env("QUENDIX_V4L2_SHIM_DEVICE", "/dev/video0");
  const auto slash = device.rfind('/');
  const std::string name = device.substr(slash + 1);
  State& st = state();
  std::lock_guard lock(st.mutex);
  Listing& listing = st.listings[dir];
  if (entry) {
    if (name == entry->d_name) listing.sawName = true;
    return entry;
  }
  if (listing.added || listing.sawName) return nullptr;
  const int saved = errno;
  struct stat folder {};
  struct stat opened {};
  const std::string folderPath = slash == 0 ? "/" : device.substr(0, slash);
  const bool same = stat(folderPath.c_str(), &folder) == 0 && fstat(dirfd(dir), &opened) == 0 &&
                    folder.st_dev == opened.st_dev && folder.st_ino == opened.st_ino;
  const bool present = same && !st.unplugged.count(readSettings().key);
  errno = saved;
  if (!present) return nullptr;
  listing.added = true;
  listing.entry = {};
  listing.entry.d_ino = 0x5117;
  listing.entry.d_reclen = sizeof listing.entry;
  listing.entry.d_type = DT_CHR;
  std::snprintf(listing.entry.d_name, sizeof listing.entry.d_name, "%s", name.c_str());
  return reinterpret_cast<Entry*>(&listing.entry);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  REAL(open, OpenFn);
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (isDevicePath(path)) return openDevice(flags);
  return real_open(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  REAL(open64, OpenFn);
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (isDevicePath(path)) return openDevice(flags);
  return real_open64(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  REAL(openat, OpenAtFn);
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (path[0] == '/' && isDevicePath(path)) return openDevice(flags);
  return real_openat(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  REAL(openat64, OpenAtFn);
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (path[0] == '/' && isDevicePath(path)) return openDevice(flags);
  return real_openat64(dirfd, path, flags, mode);
}

int close(int fd) {
  REAL(close, CloseFn);
  std::string closeLog;
  {
    State& st = state();
    std::lock_guard lock(st.mutex);
    auto it = st.devices.find(fd);
    if (it != st.devices.end()) {
      if (it->second.streamed) closeLog = it->second.settings.log;
      releaseBuffers(st, it->second);
      st.devices.erase(it);
    }
  }
  const int result = real_close(fd);
  // Written outside the lock: the log's own close comes back here.
  if (!closeLog.empty()) {
    const int error = errno;
    if (FILE* file = std::fopen(closeLog.c_str(), "a")) {
      std::fputs("close\n", file);
      std::fclose(file);
    }
    errno = error;
  }
  return result;
}

int ioctl(int fd, unsigned long request, ...) noexcept {
  REAL(ioctl, IoctlFn);
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (isDevice(fd)) return deviceIoctl(fd, request, arg);
  return real_ioctl(fd, request, arg);
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) noexcept {
  REAL(mmap, MmapFn);
  if (fd >= 0) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    auto it = st.devices.find(fd);
    if (it != st.devices.end()) {
      Device& d = it->second;
      if (d.gone && d.settings.unplug) {
        errno = ENODEV;
        return MAP_FAILED;
      }
      for (std::size_t i = 0; i < d.buffers.size(); ++i) {
        if (static_cast<off_t>(i * d.buffers[i].length) == offset &&
            length <= d.buffers[i].length) {
          st.regions[d.buffers[i].memory].mapped = true;
          return d.buffers[i].memory;
        }
      }
      errno = EINVAL;
      return MAP_FAILED;
    }
  }
  return real_mmap(address, length, protection, flags, fd, offset);
}

void* mmap64(void* address, size_t length, int protection, int flags, int fd,
             off64_t offset) noexcept {
  return mmap(address, length, protection, flags, fd, static_cast<off_t>(offset));
}

int munmap(void* address, size_t length) noexcept {
  REAL(munmap, MunmapFn);
  {
    State& st = state();
    std::lock_guard lock(st.mutex);
    auto it = st.regions.find(address);
    if (it != st.regions.end()) {
      it->second.mapped = false;
      if (it->second.owned) return 0;
      length = it->second.length;
      st.regions.erase(it);
    }
  }
  return real_munmap(address, length);
}

int poll(pollfd* fds, nfds_t count, int timeout) {
  REAL(poll, PollFn);
  bool any = false;
  bool readyNow = false;
  {
    State& st = state();
    std::lock_guard lock(st.mutex);
    for (nfds_t i = 0; i < count; ++i) {
      auto it = st.devices.find(fds[i].fd);
      if (it == st.devices.end()) continue;
      any = true;
      const Device& d = it->second;
      if ((d.gone && d.settings.unplug) || (d.streaming && d.pending > 0)) readyNow = true;
    }
  }
  if (!any) return real_poll(fds, count, timeout);
  const int result = real_poll(fds, count, readyNow ? 0 : timeout);
  if (result < 0) return result;
  State& st = state();
  std::lock_guard lock(st.mutex);
  int ready = 0;
  for (nfds_t i = 0; i < count; ++i) {
    auto it = st.devices.find(fds[i].fd);
    if (it != st.devices.end()) {
      Device& d = it->second;
      // An unplugged camera's next frame never comes: the node reports the
      // error instead.
      if (d.settings.unplug && dueToGo(d) && ((fds[i].revents & POLLIN) || d.pending > 0)) {
        goAway(st, d);
      }
      if (d.gone && d.settings.unplug) {
        fds[i].revents = POLLERR | POLLHUP;
      } else if (d.streaming && d.pending > 0) {
        fds[i].revents |= static_cast<short>(fds[i].events & POLLIN);
      }
    }
    if (fds[i].revents) ++ready;
  }
  return ready;
}

dirent* readdir(DIR* dir) {
  REAL(readdir, ReaddirFn);
  return listed(dir, real_readdir(dir));
}

dirent64* readdir64(DIR* dir) {
  REAL(readdir64, Readdir64Fn);
  return listed(dir, real_readdir64(dir));
}

int closedir(DIR* dir) {
  REAL(closedir, ClosedirFn);
  {
    State& st = state();
    std::lock_guard lock(st.mutex);
    st.listings.erase(dir);
  }
  return real_closedir(dir);
}

}  // extern "C"
