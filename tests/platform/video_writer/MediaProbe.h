#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "foundation/Json.h"

namespace quendix::test {

// What a video file holds, read back with libavformat (and the H.264
// decoder for the picture types), plus the MPEG-4 box layout.
struct ProbedVideo {
  struct Packet {
    std::int64_t pts = 0;  // in the stream's time base
    std::int64_t duration = 0;
    bool key = false;
  };

  bool opened = false;
  std::string codec;
  int timeBaseNum = 0;
  int timeBaseDen = 0;
  int width = 0;
  int height = 0;
  double durationSeconds = 0;  // the container's, from the fragments
  std::vector<Packet> packets;
  int decodedFrames = 0;
  // Mean brightness of each decoded picture's top-left 8x8 block, in
  // display order: tells pictures apart without comparing them whole.
  std::vector<int> cornerLuma;
  // Each decoded frame's luma at the point asked for, with its time in seconds.
  std::vector<std::pair<double, int>> pointLuma;
  // Each decoded frame's luma along the row asked for, with its time in seconds.
  std::vector<std::pair<double, std::vector<std::uint8_t>>> rowLuma;
  int bFrames = 0;  // decoded pictures of type B
  int decodeErrors = 0;
  int hasBFrames = 0;  // the stream's reorder depth (has_b_frames)
  // Top-level boxes in file order ("ftyp", "moov", "moof", "mdat", "mfra").
  std::vector<std::string> boxes;
  // Every track fragment header sets default-base-is-moof.
  bool allFragmentsBaseIsMoof = true;
  int moofCount = 0;
  // The movie box lists no samples (an empty "moov": fragments hold them all).
  bool emptyMovieBox = true;

  double maxKeyFrameGapSeconds() const {
    double gap = 0;
    std::optional<std::int64_t> last;
    for (const auto& p : packets) {
      if (!p.key) continue;
      if (last) gap = std::max(gap, double(p.pts - *last) * timeBaseNum / timeBaseDen);
      last = p.pts;
    }
    return gap;
  }
  int keyFrames() const {
    int n = 0;
    for (const auto& p : packets) n += p.key ? 1 : 0;
    return n;
  }
};

namespace detail {

inline std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         p[3];
}

// Walks boxes in [begin, end); calls `visit(type, payloadBegin, payloadEnd)`.
template <typename F>
void walkBoxes(const std::uint8_t* begin, const std::uint8_t* end, F&& visit) {
  const std::uint8_t* p = begin;
  while (end - p >= 8) {
    std::uint64_t size = be32(p);
    std::string type(reinterpret_cast<const char*>(p + 4), 4);
    std::size_t header = 8;
    if (size == 1 && end - p >= 16) {
      size = (std::uint64_t(be32(p + 8)) << 32) | be32(p + 12);
      header = 16;
    } else if (size == 0) {
      size = static_cast<std::uint64_t>(end - p);
    }
    if (size < header || size > static_cast<std::uint64_t>(end - p)) break;  // cut off
    visit(type, p + header, p + size);
    p += size;
  }
}

}  // namespace detail

inline void probeBoxes(const std::filesystem::path& file, ProbedVideo& out) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  const std::uint8_t* b = bytes.data();
  detail::walkBoxes(
      b, b + bytes.size(),
      [&](const std::string& type, const std::uint8_t* pb, const std::uint8_t* pe) {
        out.boxes.push_back(type);
        if (type == "moof") {
          ++out.moofCount;
          detail::walkBoxes(
              pb, pe, [&](const std::string& t, const std::uint8_t* tb, const std::uint8_t* te) {
                if (t != "traf") return;
                detail::walkBoxes(
                    tb, te, [&](const std::string& h, const std::uint8_t* hb, const std::uint8_t*) {
                      if (h != "tfhd") return;
                      std::uint32_t flags = detail::be32(hb) & 0xffffff;
                      if (!(flags & 0x020000)) out.allFragmentsBaseIsMoof = false;
                    });
              });
        }
        if (type == "moov") {
          // moov > trak > mdia > minf > stbl > stsz: sample count must be 0.
          std::function<void(const std::uint8_t*, const std::uint8_t*)> descend =
              [&](const std::uint8_t* s, const std::uint8_t* e) {
                detail::walkBoxes(
                    s, e,
                    [&](const std::string& t, const std::uint8_t* cb, const std::uint8_t* ce) {
                      if (t == "trak" || t == "mdia" || t == "minf" || t == "stbl") descend(cb, ce);
                      if (t == "stsz" && ce - cb >= 12 && detail::be32(cb + 8) != 0)
                        out.emptyMovieBox = false;
                    });
              };
          descend(pb, pe);
        }
      });
}

// A point of the picture whose luma `probeVideo` reads in every frame.
struct LumaPoint {
  int x = 0, y = 0;
};

// A stretch of a picture's row whose luma `probeVideo` reads in every frame.
struct LumaRow {
  int x = 0, y = 0, width = 0;
};

// Reads `file` with libavformat, decodes every frame, and walks its boxes.
inline ProbedVideo probeVideo(const std::filesystem::path& file,
                              std::optional<LumaPoint> point = std::nullopt,
                              std::optional<LumaRow> row = std::nullopt) {
  ProbedVideo out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return out;
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> fmtOwner(
      fmt, [](AVFormatContext* f) { avformat_close_input(&f); });
  if (avformat_find_stream_info(fmt, nullptr) < 0) return out;
  int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return out;
  AVStream* st = fmt->streams[index];
  out.opened = true;
  out.codec = avcodec_get_name(st->codecpar->codec_id);
  out.timeBaseNum = st->time_base.num;
  out.timeBaseDen = st->time_base.den;
  out.width = st->codecpar->width;
  out.height = st->codecpar->height;
  out.hasBFrames = st->codecpar->video_delay;
  if (fmt->duration != AV_NOPTS_VALUE) out.durationSeconds = double(fmt->duration) / AV_TIME_BASE;

  const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> dec(
      decoder ? avcodec_alloc_context3(decoder) : nullptr,
      [](AVCodecContext* c) { avcodec_free_context(&c); });
  if (dec) {
    avcodec_parameters_to_context(dec.get(), st->codecpar);
    if (avcodec_open2(dec.get(), decoder, nullptr) < 0) dec.reset();
  }
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto drain = [&] {
    while (avcodec_receive_frame(dec.get(), frame) == 0) {
      ++out.decodedFrames;
      if (frame->width >= 8 && frame->height >= 8) {
        int sum = 0;
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) sum += frame->data[0][y * frame->linesize[0] + x];
        out.cornerLuma.push_back(sum / 64);
      }
      if (point && point->x < frame->width && point->y < frame->height) {
        out.pointLuma.emplace_back(
            double(frame->best_effort_timestamp) * st->time_base.num / st->time_base.den,
            frame->data[0][point->y * frame->linesize[0] + point->x]);
      }
      if (row && row->y < frame->height && row->x >= 0 && row->x + row->width <= frame->width) {
        const std::uint8_t* line = frame->data[0] + row->y * frame->linesize[0] + row->x;
        out.rowLuma.emplace_back(
            double(frame->best_effort_timestamp) * st->time_base.num / st->time_base.den,
            std::vector<std::uint8_t>(line, line + row->width));
      }
      if (frame->pict_type == AV_PICTURE_TYPE_B) ++out.bFrames;
      if (frame->decode_error_flags) ++out.decodeErrors;
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == index) {
      out.packets.push_back({pkt->pts, pkt->duration, (pkt->flags & AV_PKT_FLAG_KEY) != 0});
      if (dec) {
        if (avcodec_send_packet(dec.get(), pkt) < 0) ++out.decodeErrors;
        drain();
      }
    }
    av_packet_unref(pkt);
  }
  if (dec) {
    avcodec_send_packet(dec.get(), nullptr);
    drain();
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  probeBoxes(file, out);
  return out;
}

// The first channel of a file's audio, decoded, in chunks stamped with their
// time in seconds (the decoder leaves out the encoder's priming).
struct ProbedAudio {
  struct Chunk {
    double seconds = 0;
    std::vector<std::int16_t> samples;
  };
  bool opened = false;
  int sampleRate = 0;
  std::vector<Chunk> chunks;
};

inline ProbedAudio probeAudio(const std::filesystem::path& file) {
  ProbedAudio out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return out;
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> fmtOwner(
      fmt, [](AVFormatContext* f) { avformat_close_input(&f); });
  if (avformat_find_stream_info(fmt, nullptr) < 0) return out;
  const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return out;
  AVStream* st = fmt->streams[index];
  const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> dec(
      decoder ? avcodec_alloc_context3(decoder) : nullptr,
      [](AVCodecContext* c) { avcodec_free_context(&c); });
  if (!dec) return out;
  avcodec_parameters_to_context(dec.get(), st->codecpar);
  dec->pkt_timebase = st->time_base;
  if (avcodec_open2(dec.get(), decoder, nullptr) < 0) return out;
  out.opened = true;
  out.sampleRate = dec->sample_rate;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto drain = [&] {
    while (avcodec_receive_frame(dec.get(), frame) == 0) {
      ProbedAudio::Chunk chunk;
      chunk.seconds = double(frame->best_effort_timestamp) * st->time_base.num / st->time_base.den;
      const auto format = static_cast<AVSampleFormat>(frame->format);
      for (int i = 0; i < frame->nb_samples; ++i) {
        // The first channel, planar or packed.
        const int at = av_sample_fmt_is_planar(format) ? i : i * frame->ch_layout.nb_channels;
        double v = 0;
        switch (av_get_packed_sample_fmt(format)) {
          case AV_SAMPLE_FMT_FLT:
            v = reinterpret_cast<const float*>(frame->data[0])[at] * 32767.0;
            break;
          case AV_SAMPLE_FMT_S16:
            v = reinterpret_cast<const std::int16_t*>(frame->data[0])[at];
            break;
          default:
            break;
        }
        chunk.samples.push_back(static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0)));
      }
      out.chunks.push_back(std::move(chunk));
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == index && avcodec_send_packet(dec.get(), pkt) == 0) drain();
    av_packet_unref(pkt);
  }
  avcodec_send_packet(dec.get(), nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&pkt);
  return out;
}

// ffprobe's own report of the first video stream and the container, as JSON.
inline json::Json ffprobeReport(const std::filesystem::path& file) {
  std::string cmd =
      "ffprobe -v error -select_streams v:0 -show_entries "
      "stream=codec_name,time_base,has_b_frames,width,height:format=duration "
      "-of json '" +
      file.string() + "' 2>/dev/null";
  std::string text;
  if (FILE* pipe = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
    ::pclose(pipe);
  }
  return json::Json::parse(text, nullptr, false);
}

// What `ffmpeg -v error` says while decoding the whole file: empty for a
// file whose time stamps and frames are all in order.
inline std::string ffmpegDecodeComplaints(const std::filesystem::path& file) {
  std::string cmd =
      "ffmpeg -nostdin -hide_banner -v error -i '" + file.string() + "' -f null - 2>&1";
  std::string text;
  if (FILE* pipe = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
    ::pclose(pipe);
  }
  return text;
}

}  // namespace quendix::test
