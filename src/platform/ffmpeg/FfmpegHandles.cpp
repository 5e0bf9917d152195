#include "platform/ffmpeg/FfmpegHandles.h"

extern "C" {
#include <libavutil/error.h>
}

namespace quendix::ffmpeg {

std::string errorText(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

}  // namespace quendix::ffmpeg
