#include "platform/files/linux/AvFormatMediaFileDuration.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "foundation/Error.h"
#include "platform/ffmpeg/FfmpegHandles.h"

namespace quendix {

namespace {

Error mediaError(const std::filesystem::path& file, const char* step, int code) {
  return Error("Could not read the video \u201C" + file.string() + "\u201D (" + step +
                   "): " + ffmpeg::errorText(code) + ".",
               "Check that the file exists and is a complete video; a recording cut short by a "
               "crash can be missing its end.");
}

// The longest stream's duration in seconds; NaN when no stream tells one.
double longestStream(const AVFormatContext& context) {
  double longest = std::numeric_limits<double>::quiet_NaN();
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream* stream = context.streams[i];
    if (stream->duration == AV_NOPTS_VALUE) continue;
    const double seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    if (std::isnan(longest) || seconds > longest) longest = seconds;
  }
  return longest;
}

}  // namespace

double AvFormatMediaFileDuration::durationSeconds(const std::filesystem::path& file) const {
  AVFormatContext* raw = nullptr;
  if (const int code = avformat_open_input(&raw, file.c_str(), nullptr, nullptr); code < 0) {
    throw mediaError(file, "opening", code);
  }
  const ffmpeg::InputFormatPtr context(raw);
  // An indexed container (an MP4's moov or fragments) tells its streams'
  // lengths on opening; probing decodes pictures, which costs a recording's
  // finish a tenth of a second per file for the same answer.
  if (const double indexed = longestStream(*context); std::isfinite(indexed) && indexed > 0) {
    return indexed;
  }
  if (const int code = avformat_find_stream_info(context.get(), nullptr); code < 0) {
    throw mediaError(file, "reading its streams", code);
  }
  if (context->duration != AV_NOPTS_VALUE) {
    return static_cast<double>(context->duration) / AV_TIME_BASE;
  }
  return longestStream(*context);
}

}  // namespace quendix
