#include <gtest/gtest.h>

#include <fstream>

#include "platform/video_writer/AssetWriterContract.h"
#include "platform/video_writer/MediaProbe.h"
#include "platform/video_writer/fake/FakeAssetWriter.h"
#include "platform/video_writer/linux/FfmpegAssetWriter.h"

namespace quendix::test {
namespace {

// A deep queue, so that the contract never waits long for readiness.
std::shared_ptr<AssetWriter> makeFfmpegWriter(const std::filesystem::path& path) {
  FfmpegAssetWriter::Options options;
  options.queueCapacity = 1000;
  return FfmpegAssetWriter::make(path, AssetWriter::FileType::mpeg4, options);
}

const AssetWriterBackend kFake{
    "Fake",
    [](const std::filesystem::path& path) -> std::shared_ptr<AssetWriter> {
      return FakeAssetWriter::make(path);
    },
    [](const std::filesystem::path& path) -> std::shared_ptr<AssetWriter> {
      auto writer = FakeAssetWriter::make(path);
      writer->failStartWriting(MediaError(MediaError::kWriterDomain, 1,
                                          "Couldn't create the video file " + path.string()));
      return writer;
    },
    [](const AssetWriter& writer) {
      return dynamic_cast<const FakeAssetWriter&>(writer).appended().size();
    }};

const AssetWriterBackend kFfmpeg{
    "Ffmpeg", makeFfmpegWriter,
    // The writer never overwrites: a file in its place stops it.
    [](const std::filesystem::path& path) {
      std::ofstream(path) << "in the way";
      return makeFfmpegWriter(path);
    },
    [](const AssetWriter& writer) {
      return static_cast<std::size_t>(probeVideo(writer.outputURL()).decodedFrames);
    }};

INSTANTIATE_TEST_SUITE_P(Backends, AssetWriterContract, ::testing::Values(kFake, kFfmpeg),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quendix::test
