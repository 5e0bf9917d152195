#pragma once

#include <string>

#include "foundation/Geometry.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PixelFormat.h"

namespace quendix {

// How a capture stream delivers its pictures and sound. A plain record.
struct StreamConfiguration {
  // Output size in pixels; 0 means the size of the source rectangle. The
  // picture is scaled to it.
  int width = 0;
  int height = 0;
  // The captured part of the display, in the display's own coordinates and
  // points; empty means the whole display.
  Rect sourceRect;
  // At most one picture per interval; pictures come only when the content
  // changed (variable frame rate).
  MediaTime minimumFrameInterval = MediaTime::make(1, 60);
  // Pictures the stream may have handed out and not yet got back; when all
  // are held downstream, new pictures are skipped until one comes back.
  int queueDepth = 8;
  PixelFormat pixelFormat = PixelFormat::nv12VideoRange;
  // Colour space the pictures are tagged with (informational on X11: the
  // screen is sRGB and pictures are converted with the BT.709 matrix).
  std::string colorSpaceName;
  // Draw the pointer into the pictures.
  bool showsCursor = true;

  // System audio through the stream's audio output.
  bool capturesAudio = false;
  bool excludesCurrentProcessAudio = false;
  int sampleRate = 48000;
  int channelCount = 2;

  // Leave window shadows out of a single-window capture (X11 windows carry
  // no shadows of their own; kept for the engine's settings).
  bool ignoreShadowsSingleWindow = false;
};

}  // namespace quendix
