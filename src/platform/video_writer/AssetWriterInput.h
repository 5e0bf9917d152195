#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/media/MediaTime.h"
#include "platform/media/SampleBuffer.h"
#include "platform/video_writer/VideoOutputSettings.h"

namespace quendix {

// One track of a file being written: made by the engine with its settings,
// then added to an AssetWriter, which connects it to its encoder. Before it
// is added it is never ready and refuses every sample.
//
//   auto input = std::make_shared<AssetWriterInput>(AssetWriterInput::MediaType::video, settings);
//   input->setMediaTimeScale(60000);
//   writer->add(input);
//   ...
//   if (input->isReadyForMoreMediaData()) input->append(frame);
//
// Threads: the setters run before the input is added. `isReadyForMoreMediaData`
// may be asked from any thread; `append` and `markAsFinished` are called from
// one thread (or serial queue) at a time, in time-stamp order.
class AssetWriterInput {
 public:
  enum class MediaType { video, audio };

  // What an added input forwards to; implemented by the writer backends.
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual bool isReadyForMoreMediaData() const = 0;
    virtual bool append(const SampleBuffer& sample) = 0;
    virtual void markUnchangedThrough(MediaTime time) = 0;
    virtual void markAsFinished() = 0;
  };

  AssetWriterInput(MediaType mediaType, std::optional<VideoOutputSettings> outputSettings);

  MediaType mediaType() const { return mediaType_; }
  const std::optional<VideoOutputSettings>& outputSettings() const { return outputSettings_; }

  bool expectsMediaDataInRealTime() const { return expectsMediaDataInRealTime_; }
  void setExpectsMediaDataInRealTime(bool v) { expectsMediaDataInRealTime_ = v; }
  // How much media the writer gathers before it writes it out; invalid =
  // the writer's choice.
  MediaTime preferredMediaChunkDuration() const { return preferredMediaChunkDuration_; }
  void setPreferredMediaChunkDuration(MediaTime v) { preferredMediaChunkDuration_ = v; }
  // Time scale of the track in the file; 0 = the writer's choice.
  std::int32_t mediaTimeScale() const { return mediaTimeScale_; }
  void setMediaTimeScale(std::int32_t v) { mediaTimeScale_ = v; }

  // The source marks how long its last picture stands
  // (markUnchangedThrough), and a writer that fills still stretches with
  // repeats fills only that far. Off: the writer repeats the last picture up
  // to the present, as for a source that sends a picture whenever something
  // changed.
  bool marksUnchangedTimes() const { return marksUnchangedTimes_; }
  void setMarksUnchangedTimes(bool v) { marksUnchangedTimes_ = v; }

  // True when an append now would be taken without waiting. False before
  // the input is added, once it is finished and when its writer failed.
  bool isReadyForMoreMediaData() const;
  // Hands a sample to the writer. False when the writer refused it (not
  // added, not writing, invalid sample, time not after the previous one,
  // the writer failed): the writer's status and error tell why.
  bool append(const SampleBuffer& sample);
  // The source vouches that the last appended picture still stood at
  // `time` (a presentation time, like an append's). A writer that fills a
  // still stretch with repeats of the last picture goes no further than
  // this: past it the source may have changed without a picture reaching
  // the writer. Called on the appending thread, in time order with appends.
  void markUnchangedThrough(MediaTime time);
  // No more samples will come for this input.
  void markAsFinished();

  // For writer backends: connects the input. Returns false when it was
  // already added to a writer.
  bool attach(std::shared_ptr<Sink> sink);
  bool isAttached() const;

 private:
  std::shared_ptr<Sink> sink() const;

  const MediaType mediaType_;
  const std::optional<VideoOutputSettings> outputSettings_;
  bool expectsMediaDataInRealTime_ = false;
  MediaTime preferredMediaChunkDuration_;
  std::int32_t mediaTimeScale_ = 0;
  bool marksUnchangedTimes_ = false;

  mutable std::mutex mutex_;
  std::shared_ptr<Sink> sink_;  // guarded by mutex_; set once
};

}  // namespace quendix
