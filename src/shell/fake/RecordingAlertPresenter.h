#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/AlertPresenter.h"

namespace quendix {

// Remembers every alert instead of showing it. Modal alerts take their
// answers from `modalAnswers` in order (`kAlertStoppedResponse` when none is
// left); sheets and questions wait until the test calls `answerSheet` or
// `answerQuestion`. Main thread only, like the presenter it stands for.
class RecordingAlertPresenter final : public AlertPresenter {
 public:
  enum class Kind { modal, sheet, question };
  struct Shown {
    Kind kind;
    AlertRequest request;
    AlertWindow window = nullptr;
  };

  void activate() override { ++activations; }
  int runModal(const AlertRequest& request) override {
    shown.push_back({Kind::modal, request, nullptr});
    if (modalAnswers.empty()) return kAlertStoppedResponse;
    const int answer = modalAnswers.front();
    modalAnswers.pop_front();
    return answer;
  }
  bool isWindowVisible(AlertWindow window) const override {
    return window != nullptr && window == visibleWindow;
  }
  void beginSheet(const AlertRequest& request, AlertWindow window, Completion done) override {
    shown.push_back({Kind::sheet, request, window});
    sheet_ = std::move(done);
  }
  void showQuestion(const AlertRequest& request, Completion done) override {
    shown.push_back({Kind::question, request, nullptr});
    question_ = std::move(done);
  }
  void raiseQuestion() override { ++questionRaises; }

  // Answers the open sheet or question; false when none waits.
  // A question keeps its completion, so a test can answer it twice (a click,
  // then the close that follows it).
  bool answerSheet(int response) { return answer(sheet_, response); }
  bool answerQuestion(int response) {
    if (!question_) return false;
    auto done = question_;
    done(response);
    return true;
  }

  std::vector<Shown> shown;
  std::deque<int> modalAnswers;
  AlertWindow visibleWindow = nullptr;
  int activations = 0;
  int questionRaises = 0;

 private:
  static bool answer(Completion& slot, int response) {
    if (!slot) return false;
    auto done = std::exchange(slot, nullptr);
    done(response);
    return true;
  }
  Completion sheet_;
  Completion question_;
};

}  // namespace quendix
