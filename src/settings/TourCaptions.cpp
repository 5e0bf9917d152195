#include "settings/TourCaptions.h"

namespace quendix::settings {

namespace {

// The program ships its English texts only; a translation would be looked
// up here with the English text as its key.
std::string localized(const char* english) { return english; }

std::vector<TourCaptions::Cue> makeCues() {
  struct Entry {
    double start;
    double end;
    const char* text;
  };
  static constexpr Entry entries[] = {
      {1.60, 4.12, "Welcome to the new Quendix."},
      {4.17, 11.31,
       "In the next three minutes, you\u2019ll go from a fresh install to your first recording, "
       "uploaded and ready for your team."},
      {12.51, 14.34, "It starts with Setup."},
      {14.34, 18.58, "Sign in through your browser, and your account connects in a moment."},
      {18.58, 26.77,
       "Then check the three things recording needs: Screen Recording, Accessibility, and Input "
       "Monitoring."},
      {26.88, 29.19, "Your microphone and camera are optional."},
      {29.31, 34.18, "Read what Quendix records, agree, and open the recorder."},
      {34.98, 38.86, "From now on, Quendix lives in your system tray."},
      {38.91, 43.93, "Click the icon, or press Alt+Shift+R from anywhere."},
      {44.13, 46.15, "This is the launcher."},
      {46.15, 49.62, "Choose the workspace and collection your recording goes to."},
      {49.62, 55.34,
       "Pick your microphone, turn on your camera if you like, and include your computer\u2019s "
       "sound."},
      {55.34, 58.47, "Quendix remembers your choices for next time."},
      {58.67, 67.64,
       "Next, choose what to record: your whole screen, a single window, an area, or a connected "
       "iPhone or iPad."},
      {67.84, 74.86,
       "For a window, search or pick an app, and Quendix brings it forward with a blue outline."},
      {74.92, 77.38, "Want a clean, standard size?"},
      {77.38, 85.55,
       "Click Resize on the label above the window and choose a size like 1080p, or fit it to "
       "16:9."},
      {85.62, 88.62, "You can always go back to its original size."},
      {88.97, 98.55,
       "For an area, drag to draw it, then adjust the edges, or pick a preset size, like a square "
       "for social posts."},
      {99.00, 106.51,
       "To record an iPhone or iPad, connect it with a cable, unlock it, and tap Trust."},
      {106.91, 109.12, "Press Return to start."},
      {109.34, 116.49,
       "A short countdown gives you a moment to get ready, and a blue outline shows exactly what "
       "will be recorded."},
      {117.64, 124.59,
       "While you record, this small bar keeps everything close: pause, restart, or stop."},
      {124.59, 130.27, "Alt+Shift+P pauses, and Alt+Shift+S stops."},
      {130.51, 134.81, "The bar never appears in your recording, and neither do your notes."},
      {135.00, 138.62, "Press Alt+Shift+N for your talking points."},
      {138.71, 142.75, "Your camera bubble is just a preview for you, in the size you like."},
      {143.35, 145.64, "When you\u2019re done, press Stop."},
      {145.79, 154.99,
       "Quendix saves your recording on this computer first, then uploads it and opens it in "
       "Quendix, where your clicks become step-by-step guides."},
      {154.99, 160.35,
       "If your connection drops, nothing is lost: it waits safely and tries again."},
      {160.90, 167.27,
       "Your latest recordings are always in the Quendix menu, under Recent, ready to open or "
       "share."},
      {167.47, 170.84, "Finally, make Quendix yours in Settings."},
      {170.84, 180.77,
       "Change the countdown, hide your desktop icons or the desktop\u2019s panels from "
       "recordings, set your own shortcuts, and choose a default workspace."},
      {181.37, 186.68, "You can watch this tour again any time, in Settings, under Advanced."},
      {186.72, 188.21, "Happy recording."},
  };
  std::vector<TourCaptions::Cue> cues;
  cues.reserve(std::size(entries));
  for (const auto& e : entries) cues.push_back({e.start, e.end, localized(e.text)});
  return cues;
}

}  // namespace

const std::vector<TourCaptions::Cue>& TourCaptions::cues() {
  static const std::vector<Cue> table = makeCues();
  return table;
}

std::optional<std::string> TourCaptions::line(double t) { return line(cues(), t); }

std::optional<std::string> TourCaptions::line(const std::vector<Cue>& cues, double t) {
  // NaN fails both comparisons, so it finds no cue.
  for (const auto& cue : cues)
    if (cue.start <= t && t < cue.end) return cue.text;
  return std::nullopt;
}

}  // namespace quendix::settings
