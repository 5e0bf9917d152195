#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "foundation/Published.h"

namespace quendix::hud {

// What the speaker-notes panel shows and reports. Setting `text` or
// `fontSize` directly calls no callback. Main thread.
class NotesPanelModel {
 public:
  static constexpr double minFontSize = 13;
  static constexpr double maxFontSize = 24;
  static constexpr double defaultFontSize = 15;

  NotesPanelModel(std::string text, double fontSize) : text(std::move(text)), fontSize(fontSize) {}

  Published<std::string> text;
  Published<double> fontSize;
  std::function<void(const std::string&)> onTextChange = [](const std::string&) {};
  std::function<void(double)> onFontSizeChange = [](double) {};
  std::function<void()> onClose = [] {};

  // Clamped into 13…24; a change is reported, no change is not.
  void adjustFontSize(double delta);

  bool canShrink() const { return fontSize.value() > minFontSize; }
  bool canGrow() const { return fontSize.value() < maxFontSize; }
};

// The editor's fixed line height for a text size.
inline double notesLineHeight(double fontSize) { return std::round(1.6 * fontSize); }

// The panel's texts.
struct NotesPanelTexts {
  static constexpr const char* title = "Notes";
  static constexpr const char* smaller = "A\u2212";
  static constexpr const char* smallerLabel = "Smaller text (Ctrl+\u2212)";
  static constexpr const char* larger = "A+";
  static constexpr const char* largerLabel = "Larger text (Ctrl++)";
  static constexpr const char* close = "Close notes";
  static constexpr const char* caption = "Only you can see these. They aren\u2019t recorded.";
  static constexpr const char* placeholder = "Write your talking points.";
};

}  // namespace quendix::hud
