#include <gtest/gtest.h>

#include "platform/video_writer/JpegEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include "platform/video_writer/TestFrames.h"

namespace quendix {
namespace {

struct Decoded {
  int width = 0;
  int height = 0;
  std::uint8_t rgb[3] = {0, 0, 0};  // the centre pixel
};

std::optional<Decoded> decodeJpeg(const std::vector<std::uint8_t>& jpeg) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  std::optional<Decoded> out;
  if (avcodec_open2(ctx, codec, nullptr) == 0) {
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    pkt->data = const_cast<std::uint8_t*>(jpeg.data());
    pkt->size = static_cast<int>(jpeg.size());
    if (avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, frame) == 0) {
      Decoded d;
      d.width = frame->width;
      d.height = frame->height;
      SwsContext* sws = sws_getContext(
          frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
          frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
      std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame->width) * frame->height * 3 +
                                    64);
      std::uint8_t* dst[4] = {rgb.data()};
      int stride[4] = {frame->width * 3};
      sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
      sws_freeContext(sws);
      std::size_t centre =
          (static_cast<std::size_t>(frame->height / 2) * frame->width + frame->width / 2) * 3;
      std::copy_n(rgb.data() + centre, 3, d.rgb);
      out = d;
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
  }
  avcodec_free_context(&ctx);
  return out;
}

TEST(JpegEncoderTest, ScalesAVideoRangePictureAndKeepsItsColours) {
  struct Case {
    const char* name;
    std::uint8_t y, cb, cr;  // BT.709 video range
    std::uint8_t r, g, b;    // what the picture shows
  };
  const Case cases[] = {
      {"red", 63, 102, 240, 255, 0, 0},
      {"white", 235, 128, 128, 255, 255, 255},
      {"black", 16, 128, 128, 0, 0, 0},
      {"green", 173, 42, 26, 0, 255, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto picture = test::solidNv12(1920, 1080, c.y, c.cb, c.cr);
    auto jpeg = JpegEncoder::encode(*picture, 1000, 562, 0.8);
    ASSERT_TRUE(jpeg.has_value());
    auto decoded = decodeJpeg(*jpeg);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 1000);
    EXPECT_EQ(decoded->height, 562);
    EXPECT_NEAR(decoded->rgb[0], c.r, 12);
    EXPECT_NEAR(decoded->rgb[1], c.g, 12);
    EXPECT_NEAR(decoded->rgb[2], c.b, 12);
  }
}

TEST(JpegEncoderTest, RefusesAnEmptySize) {
  auto picture = test::solidNv12(64, 64, 16, 128, 128);
  EXPECT_FALSE(JpegEncoder::encode(*picture, 0, 10, 0.8).has_value());
}

}  // namespace
}  // namespace quendix
