#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "capture/screen/DisplayConfiguration.h"
#include "capture/screen/StreamOutput.h"
#include "capture/screen/VideoConfiguration.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "platform/screen_capture/ScreenCaptureProvider.h"
#include "platform/video_writer/linux/FfmpegAssetWriter.h"

namespace quendix::test {

// The screen recorder's frame path in miniature, for tests and benchmarks:
// display configuration -> capture stream -> stream output -> FFmpeg writer,
// started and stopped in the order the recorder uses. Runs on real time.
class RecordingPipeline {
 public:
  RecordingPipeline(ScreenCaptureProvider& provider, std::filesystem::path file)
      : provider_(provider), file_(std::move(file)) {}

  ~RecordingPipeline() {
    if (stream_ && !stopped_) stop();
  }

  // What to record of the primary display: all of it, or an area (in its
  // coordinates), with the windows of these ids left out.
  struct Target {
    std::optional<Rect> area;
    std::vector<std::uint32_t> leftOutWindowIds;
  };

  // Returns false when the stream or the writer could not start.
  bool start(const Target& what = {}) {
    DisplayConfiguration config(provider_, *defaults_);
    auto content = provider_.shareableContent(false, false);
    display_ = config.findDisplay(content.displays.front()->displayID);
    Size target = config.determineTargetSize(nullptr, display_);
    std::vector<std::shared_ptr<CaptureWindow>> leftOut;
    for (const auto& w : content.windows) {
      if (w && std::count(what.leftOutWindowIds.begin(), what.leftOutWindowIds.end(), w->windowID))
        leftOut.push_back(w);
    }
    if (leftOut.size() != what.leftOutWindowIds.size()) return false;
    input_ = VideoConfiguration::configureVideoSettings(
        what.area ? Size{what.area->width, what.area->height} : target, 1);
    writer_ = FfmpegAssetWriter::make(file_, AssetWriter::FileType::mpeg4);
    writer_->setShouldOptimizeForNetworkUse(false);
    writer_->setMovieFragmentInterval(MediaTime::make(300, 600));
    if (!writer_->canAdd(*input_)) return false;
    writer_->add(input_);
    bool writing = false;
    writerQueue_->sync([&] { writing = writer_->startWriting(); });
    if (!writing) return false;

    ContentFilter filter = config.createContentFilter(
        display_, nullptr, std::nullopt, leftOut.empty() ? std::nullopt : std::optional(leftOut),
        std::nullopt);
    StreamSetup setup = config.configureStream(target, nullptr, std::nullopt, std::nullopt,
                                               what.area, display_, 1, false);
    StreamOutput::Environment env;
    env.currentWriterState = [w = writer_] { return std::make_pair(w->status(), w->error()); };
    output_ = StreamOutput::make(input_, writerQueue_, env);
    stream_ =
        provider_.makeStream(filter, setup.configuration, std::weak_ptr<CaptureStreamDelegate>());
    stream_->addStreamOutput(output_, StreamOutputType::screen, sampleQueue_);
    output_->setExactStartTime(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    output_->setCompletionHandler([this](double) { firstFrameWritten_ = true; });

    Continuation<bool> started;
    stream_->startCapture([this, started](std::optional<MediaError> error) {
      if (error) {
        started.resume(false);
        return;
      }
      writerQueue_->async([this, started] {
        writer_->startSession(MediaTime::zero());
        output_->setSessionStarted(true);
        output_->writeBufferedSamples();
        started.resume(true);
      });
    });
    auto ok = started.await(std::chrono::seconds(10));
    return ok && *ok;
  }

  // Stops the capture, drains the output, repeats the last frame to now and
  // finishes the file. Returns the writer's final status.
  AssetWriterStatus stop() {
    stopped_ = true;
    Continuation<bool> streamStopped;
    stream_->stopCapture(
        [streamStopped](std::optional<MediaError>) { streamStopped.resume(true); });
    streamStopped.await(std::chrono::seconds(10));
    const MediaTime end = MediaTime::hostNow();
    output_->prepareForCompletion();
    output_->markNoMoreBuffersExpected();
    drained_ = output_->waitUntilDrained(5.0);
    writerQueue_->sync([&] {
      auto trailing = output_->appendTrailingFrame(end);
      writer_->endSession(trailing ? *trailing : output_->snapshot().lastWrittenPTS);
      input_->markAsFinished();
    });
    Continuation<bool> finished;
    writerQueue_->sync([&] { writer_->finishWriting([finished] { finished.resume(true); }); });
    finished.await(std::chrono::seconds(30));
    return writer_->status();
  }

  bool firstFrameWritten() const { return firstFrameWritten_; }
  bool drained() const { return drained_; }
  StreamOutput& output() { return *output_; }
  CaptureStream& stream() { return *stream_; }

 private:
  ScreenCaptureProvider& provider_;
  const std::filesystem::path file_;
  std::unique_ptr<UserDefaults> defaults_ = UserDefaults::inMemory();
  std::shared_ptr<DispatchQueue> writerQueue_ =
      std::make_shared<DispatchQueue>("ScreenRecorder.AssetWriterQueue");
  std::shared_ptr<DispatchQueue> sampleQueue_ =
      std::make_shared<DispatchQueue>("ScreenRecorder.VideoSampleBufferQueue");
  std::shared_ptr<CaptureDisplay> display_;
  std::shared_ptr<AssetWriterInput> input_;
  std::shared_ptr<FfmpegAssetWriter> writer_;
  std::shared_ptr<StreamOutput> output_;
  std::shared_ptr<CaptureStream> stream_;
  std::atomic<bool> firstFrameWritten_{false};
  bool drained_ = false;
  bool stopped_ = false;
};

}  // namespace quendix::test
