#include "platform/sound/linux/PulseSoundClip.h"

#include <pthread.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>

#include "foundation/Error.h"
#include "platform/audio/linux/PulseAudioConnection.h"
#include "platform/ffmpeg/FfmpegHandles.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace quendix {

namespace {

// Samples written per step, 20 ms: a new play or the destructor waits for
// at most one step of the old one.
constexpr std::size_t kStepFrames = PulseSoundClip::kSampleRate / 50;

std::vector<std::int16_t> decode(const std::filesystem::path& file) {
  const std::string path = file.string();
  AVFormatContext* rawFormat = nullptr;
  if (const int r = avformat_open_input(&rawFormat, path.c_str(), nullptr, nullptr); r < 0) {
    throw Error("Could not open " + file.filename().string() + ": " + ffmpeg::errorText(r));
  }
  ffmpeg::InputFormatPtr format(rawFormat);
  if (const int r = avformat_find_stream_info(format.get(), nullptr); r < 0) {
    throw Error("Could not read " + file.filename().string() + ": " + ffmpeg::errorText(r));
  }
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) throw Error(file.filename().string() + " holds no sound.");

  ffmpeg::CodecContextPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder ||
      avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    throw Error("Could not decode " + file.filename().string() + ".");
  }

  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&decoder->ch_layout, decoder->ch_layout.nb_channels);
  }
  SwrContext* rawResampler = nullptr;
  const int configured = swr_alloc_set_opts2(&rawResampler, &stereo, AV_SAMPLE_FMT_S16,
                                             PulseSoundClip::kSampleRate, &decoder->ch_layout,
                                             decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
  ffmpeg::SwrContextPtr resampler(rawResampler);
  if (configured < 0 || swr_init(resampler.get()) < 0) {
    throw Error("Could not convert the sound of " + file.filename().string() + ".");
  }

  std::vector<std::int16_t> samples;
  ffmpeg::PacketPtr packet(av_packet_alloc());
  ffmpeg::FramePtr frame(av_frame_alloc());
  const auto convert = [&](const AVFrame* in) {
    const int room = swr_get_out_samples(resampler.get(), in ? in->nb_samples : 0);
    if (room <= 0) return;
    const std::size_t start = samples.size();
    samples.resize(start + static_cast<std::size_t>(room) * PulseSoundClip::kChannels);
    auto* out = reinterpret_cast<std::uint8_t*>(samples.data() + start);
    const int made = swr_convert(resampler.get(), &out, room,
                                 in ? const_cast<const std::uint8_t**>(in->extended_data) : nullptr,
                                 in ? in->nb_samples : 0);
    samples.resize(start + static_cast<std::size_t>(std::max(made, 0)) * PulseSoundClip::kChannels);
  };
  const auto drain = [&] {
    while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
      convert(frame.get());
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(format.get(), packet.get()) >= 0) {
    if (packet->stream_index == stream && avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
      drain();
    }
    av_packet_unref(packet.get());
  }
  avcodec_send_packet(decoder.get(), nullptr);
  drain();
  convert(nullptr);
  if (samples.empty()) throw Error(file.filename().string() + " holds no sound.");
  return samples;
}

}  // namespace

std::unique_ptr<PulseSoundClip> PulseSoundClip::load(const std::filesystem::path& file,
                                                     std::shared_ptr<PulseAudioConnection> output) {
  return std::unique_ptr<PulseSoundClip>(new PulseSoundClip(decode(file), std::move(output)));
}

PulseSoundClip::PulseSoundClip(std::vector<std::int16_t> samples,
                               std::shared_ptr<PulseAudioConnection> output)
    : samples_(std::move(samples)), output_(std::move(output)) {}

PulseSoundClip::~PulseSoundClip() {
  std::lock_guard lock(mutex_);
  stopPlaying();
}

double PulseSoundClip::durationSeconds() const {
  return static_cast<double>(samples_.size() / kChannels) / kSampleRate;
}

void PulseSoundClip::setVolume(float volume) {
  volume_.store(std::clamp(volume, 0.0F, 1.0F));
}

void PulseSoundClip::stopPlaying() {
  if (stop_) stop_->store(true);
  if (player_.joinable()) player_.join();
}

void PulseSoundClip::playFromStart() {
  std::lock_guard lock(mutex_);
  stopPlaying();
  if (!output_) return;
  stop_ = std::make_shared<std::atomic<bool>>(false);
  player_ = std::thread([this, stop = stop_, volume = volume_.load()] {
    pthread_setname_np(pthread_self(), "quendix.sound");
    play(*stop, volume);
  });
}

void PulseSoundClip::play(const std::atomic<bool>& stop, float volume) const {
  PulseAudioConnection& output = *output_;
  PulseAudioConnection::Lock lock(output);
  if (!output.isReady()) return;
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kSampleRate, kChannels};
  pa_stream* stream = pa_stream_new(output.context(), "Recording start", &spec, nullptr);
  if (!stream) return;
  // Every change of the stream wakes the waits below; they re-check.
  const auto wake = [](pa_stream*, void* connection) {
    static_cast<PulseAudioConnection*>(connection)->signal();
  };
  pa_stream_set_state_callback(stream, wake, &output);
  pa_stream_set_write_callback(
      stream,
      [](pa_stream*, std::size_t, void* connection) {
        static_cast<PulseAudioConnection*>(connection)->signal();
      },
      &output);
  const auto good = [stream] { return PA_STREAM_IS_GOOD(pa_stream_get_state(stream)); };

  // A short target buffer, so that a stop takes effect at once and the
  // drain at the end waits only for the sound itself.
  pa_buffer_attr attributes;
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(50'000, &spec));
  attributes.prebuf = static_cast<std::uint32_t>(-1);
  attributes.minreq = static_cast<std::uint32_t>(-1);
  attributes.fragsize = static_cast<std::uint32_t>(-1);
  const auto flags = static_cast<pa_stream_flags_t>(
      PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
  if (pa_stream_connect_playback(stream, nullptr, &attributes, flags, nullptr, nullptr) == 0) {
    while (good() && pa_stream_get_state(stream) != PA_STREAM_READY) output.wait();
  }

  std::vector<std::int16_t> step(kStepFrames * kChannels);
  bool written = pa_stream_get_state(stream) == PA_STREAM_READY;
  for (std::size_t at = 0; written && at < samples_.size() && !stop.load();) {
    const std::size_t room = pa_stream_writable_size(stream);
    if (room == static_cast<std::size_t>(-1) || !good()) {
      written = false;
      break;
    }
    if (room < sizeof(std::int16_t) * kChannels) {
      output.wait();
      continue;
    }
    const std::size_t count = std::min(
        {step.size(), samples_.size() - at, room / sizeof(std::int16_t) / kChannels * kChannels});
    for (std::size_t i = 0; i < count; ++i) {
      step[i] = static_cast<std::int16_t>(std::lround(samples_[at + i] * volume));
    }
    if (pa_stream_write(stream, step.data(), count * sizeof(std::int16_t), nullptr, 0,
                        PA_SEEK_RELATIVE) < 0) {
      written = false;
      break;
    }
    at += count;
  }
  if (written) {
    const auto done = [](pa_stream*, int, void* connection) {
      static_cast<PulseAudioConnection*>(connection)->signal();
    };
    output.await(stop.load() ? pa_stream_flush(stream, done, &output)
                             : pa_stream_drain(stream, done, &output));
  }
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa_stream_set_write_callback(stream, nullptr, nullptr);
  pa_stream_disconnect(stream);
  pa_stream_unref(stream);
}

}  // namespace quendix
