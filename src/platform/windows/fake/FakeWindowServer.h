#pragma once

#include <functional>
#include <map>
#include <mutex>

#include "platform/windows/WindowServer.h"

namespace quendix {

// A window server that tests script: windows, applications and screens as
// plain records, every request answered from them and written to `calls()`.
// A window's element is its number; moving or resizing the element moves
// the window's bounds (unless the window is told to keep its size).
// Thread-safe.
class FakeWindowServer final : public WindowServer {
 public:
  struct Window {
    std::uint32_t number = 0;
    pid_t pid = 0;
    Rect bounds;
    std::optional<std::string> title;
    bool onScreen = true;
    // What the window-control side reports, when it differs from the list.
    std::optional<std::string> elementTitle;
    std::optional<Rect> elementFrame;
    bool hasElement = true;
    bool fullScreen = false;
    bool leavesFullScreen = true;
    // The application refuses every new size.
    bool keepsSize = false;
    // The application holds the size at or under this.
    std::optional<Size> maximumSize;
    ElementResult positionResult = ElementResult::success;
    ElementResult sizeResult = ElementResult::success;
    ElementResult fullScreenResult = ElementResult::success;
    ElementResult mainResult = ElementResult::success;
    ElementResult focusedResult = ElementResult::success;
    ElementResult raiseResult = ElementResult::success;
  };
  struct Application {
    pid_t pid = 0;
    bool active = false;
    bool windowsReadable = true;
    // Answers of activation requests; true when not listed.
    std::map<ActivationOptions, bool> activationAnswers;
  };

  void addWindow(Window window);
  void addApplication(Application application);
  void setScreens(std::vector<WindowScreen> screens);
  void setListReadable(bool readable);
  void setCanControlWindows(bool can);
  // Runs after every accepted size request, with the window's number and
  // outside the server's lock (for scripted side effects, such as the window
  // going away).
  void setAfterResize(std::function<void(std::uint32_t)> hook);
  void removeWindow(std::uint32_t number);

  std::optional<Window> window(std::uint32_t number) const;
  std::optional<Application> application(pid_t pid) const;
  std::vector<std::string> calls() const;
  void clearCalls();

  std::optional<std::vector<WindowListEntry>> onScreenWindows() override;
  std::optional<std::vector<WindowListEntry>> windowIncluding(std::uint32_t number) override;
  std::vector<WindowScreen> screens() override;
  bool isApplicationRunning(pid_t pid) override;
  bool isApplicationActive(pid_t pid) override;
  bool activateApplication(pid_t pid, ActivationOptions options) override;
  bool canControlWindows() override;
  std::optional<std::vector<WindowElement>> applicationWindows(pid_t pid) override;
  std::optional<std::string> elementTitle(WindowElement element) override;
  std::optional<WindowPoint> elementPosition(WindowElement element) override;
  std::optional<Size> elementSize(WindowElement element) override;
  std::optional<bool> elementFullScreen(WindowElement element) override;
  ElementResult setElementPosition(WindowElement element, WindowPoint position) override;
  ElementResult setElementSize(WindowElement element, Size size) override;
  ElementResult setElementFullScreen(WindowElement element, bool fullScreen) override;
  ElementResult setElementMain(WindowElement element) override;
  ElementResult setElementFocused(WindowElement element) override;
  ElementResult raiseElement(WindowElement element) override;

 private:
  Window* find(std::uint32_t number);
  ElementResult applySize(WindowElement element, Size size);
  WindowListEntry entry(const Window& w) const;
  void record(std::string call);

  mutable std::mutex mutex_;
  std::vector<Window> windows_;
  std::vector<Application> applications_;
  std::vector<WindowScreen> screens_;
  bool listReadable_ = true;
  bool canControl_ = true;
  std::function<void(std::uint32_t)> afterResize_;
  std::vector<std::string> calls_;
};

}  // namespace quendix
