#include "platform/video_writer/AssetWriterInput.h"

namespace quendix {

AssetWriterInput::AssetWriterInput(MediaType mediaType,
                                   std::optional<VideoOutputSettings> outputSettings)
    : mediaType_(mediaType), outputSettings_(std::move(outputSettings)) {}

std::shared_ptr<AssetWriterInput::Sink> AssetWriterInput::sink() const {
  std::lock_guard lock(mutex_);
  return sink_;
}

bool AssetWriterInput::isReadyForMoreMediaData() const {
  auto s = sink();
  return s && s->isReadyForMoreMediaData();
}

bool AssetWriterInput::append(const SampleBuffer& sample) {
  auto s = sink();
  return s && s->append(sample);
}

void AssetWriterInput::markUnchangedThrough(MediaTime time) {
  if (auto s = sink()) s->markUnchangedThrough(time);
}

void AssetWriterInput::markAsFinished() {
  if (auto s = sink()) s->markAsFinished();
}

bool AssetWriterInput::attach(std::shared_ptr<Sink> sink) {
  std::lock_guard lock(mutex_);
  if (sink_) return false;
  sink_ = std::move(sink);
  return true;
}

bool AssetWriterInput::isAttached() const {
  return sink() != nullptr;
}

}  // namespace quendix
