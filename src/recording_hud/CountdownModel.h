#pragma once

#include <functional>
#include <optional>
#include <string>

#include "foundation/Published.h"

namespace quendix::hud {

// What the countdown card shows. The controller writes it on the main
// thread; the card draws from it and calls back through the actions.
class CountdownModel {
 public:
  struct Phase {
    enum class Kind { counting, preparing, failed };
    Kind kind = Kind::counting;
    std::string message;  // the reason, when failed

    static Phase counting() { return {Kind::counting, {}}; }
    static Phase preparing() { return {Kind::preparing, {}}; }
    static Phase failed(std::string message) { return {Kind::failed, std::move(message)}; }
    bool operator==(const Phase&) const = default;
  };

  Published<Phase> phase{Phase::counting()};
  Published<int> total{3};
  Published<int> remaining{3};
  Published<bool> isSlow{false};
  // 1 is a full ring. The card eases a change over `ringSeconds`, linearly
  // (0: at once).
  Published<double> ringProgress{1.0};
  double ringSeconds = 0;
  Published<std::optional<std::string>> caption{std::nullopt};

  std::function<void()> onCancel = [] {};
  std::function<void()> onStartNow = [] {};
  std::function<void()> onTryAgain = [] {};
  std::function<void()> onCopyDetails = [] {};
  std::function<void()> onBackToLauncher = [] {};
};

// The card's texts and metrics, shared by the widget and the tests.
namespace countdown {

inline constexpr const char* startingTitle = "Starting recording…";
inline constexpr const char* slowCaption = "This is taking longer than usual.";
inline constexpr const char* failureTitle = "Couldn’t start recording";

// Fixed widths: counting and preparing 260, failed 300.
double cardWidth(const CountdownModel::Phase& phase);
std::string countingTitle(int remaining);
// "Recording starts in 3 seconds" (one second: "1 second").
std::string startAnnouncement(int seconds);
std::string failureBody(const std::string& message);
std::string failureAnnouncement(const std::string& reason);
// The caption under the title in this state; nothing when there is none.
std::optional<std::string> captionText(const CountdownModel& model);

// What Return and Escape do on the key card.
enum class CardKey { returnKey, escape };
// The action the key runs in `phase`, or nothing.
std::function<void()> keyAction(const CountdownModel& model, CardKey key);

}  // namespace countdown

}  // namespace quendix::hud
