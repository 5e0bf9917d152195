#pragma once

namespace quendix::launcher {

// The launcher's texts about what recording needs from this desktop, read
// by its state, its presentation and its views alike. Nothing here opens a
// settings program: each check is run again.
struct LauncherTexts {
  static constexpr const char* checkAgain = "Check again";

  static constexpr const char* screenOffTitle = "Screen Recording is off";
  static constexpr const char* screenOffMessage =
      "Quendix can\u2019t reach an X display to record. Start it in an X11 session.";
  static constexpr const char* screenOffCaption = "Start an X11 session to record.";

  static constexpr const char* accessibilityOffTitle = "Accessibility is off";
  static constexpr const char* accessibilityOffMessage =
      "Quendix can\u2019t control windows. It needs a window manager that supports EWMH and the "
      "XTEST extension.";
  static constexpr const char* accessibilityOffCaption = "Quendix needs window control to record.";

  static constexpr const char* inputOffTitle = "Input Monitoring is off";
  static constexpr const char* inputOffMessage =
      "Quendix can\u2019t follow your clicks and typing. Check that the X server has the XInput "
      "extension.";
  static constexpr const char* inputOffCaption = "Quendix needs the XInput extension to record.";

  static constexpr const char* setupFooter =
      "Each Allow checks again what recording needs. This list updates by itself.";

  // The window picker while window control or the display is missing.
  static constexpr const char* pickerNoWindowControl =
      "You can record any window, but Quendix can\u2019t bring it to the front or resize it "
      "without a window manager that supports EWMH.";
  static constexpr const char* pickerNoDisplay =
      "Quendix can\u2019t see your windows without an X display. Start it in an X11 session.";
};

}  // namespace quendix::launcher
