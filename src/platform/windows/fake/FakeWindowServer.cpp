#include "platform/windows/fake/FakeWindowServer.h"

#include <algorithm>
#include <sstream>

namespace quendix {

namespace {

std::string number(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

}  // namespace

void FakeWindowServer::addWindow(Window window) {
  std::lock_guard lock(mutex_);
  windows_.push_back(std::move(window));
}

void FakeWindowServer::addApplication(Application application) {
  std::lock_guard lock(mutex_);
  applications_.push_back(std::move(application));
}

void FakeWindowServer::setScreens(std::vector<WindowScreen> screens) {
  std::lock_guard lock(mutex_);
  screens_ = std::move(screens);
}

void FakeWindowServer::setListReadable(bool readable) {
  std::lock_guard lock(mutex_);
  listReadable_ = readable;
}

void FakeWindowServer::setCanControlWindows(bool can) {
  std::lock_guard lock(mutex_);
  canControl_ = can;
}

void FakeWindowServer::setAfterResize(std::function<void(std::uint32_t)> hook) {
  std::lock_guard lock(mutex_);
  afterResize_ = std::move(hook);
}

void FakeWindowServer::removeWindow(std::uint32_t number) {
  std::lock_guard lock(mutex_);
  std::erase_if(windows_, [&](const Window& w) { return w.number == number; });
}

std::optional<FakeWindowServer::Window> FakeWindowServer::window(std::uint32_t number) const {
  std::lock_guard lock(mutex_);
  for (const auto& w : windows_) {
    if (w.number == number) return w;
  }
  return std::nullopt;
}

std::optional<FakeWindowServer::Application> FakeWindowServer::application(pid_t pid) const {
  std::lock_guard lock(mutex_);
  for (const auto& a : applications_) {
    if (a.pid == pid) return a;
  }
  return std::nullopt;
}

std::vector<std::string> FakeWindowServer::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FakeWindowServer::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

FakeWindowServer::Window* FakeWindowServer::find(std::uint32_t number) {
  for (auto& w : windows_) {
    if (w.number == number) return &w;
  }
  return nullptr;
}

WindowListEntry FakeWindowServer::entry(const Window& w) const {
  return WindowListEntry{w.number, w.pid, w.bounds, w.title};
}

void FakeWindowServer::record(std::string call) { calls_.push_back(std::move(call)); }

std::optional<std::vector<WindowListEntry>> FakeWindowServer::onScreenWindows() {
  std::lock_guard lock(mutex_);
  record("onScreenWindows");
  if (!listReadable_) return std::nullopt;
  std::vector<WindowListEntry> out;
  for (const auto& w : windows_) {
    if (w.onScreen) out.push_back(entry(w));
  }
  return out;
}

std::optional<std::vector<WindowListEntry>> FakeWindowServer::windowIncluding(std::uint32_t n) {
  std::lock_guard lock(mutex_);
  record("windowIncluding " + std::to_string(n));
  if (!listReadable_) return std::nullopt;
  std::vector<WindowListEntry> out;
  if (const auto* w = find(n)) out.push_back(entry(*w));
  return out;
}

std::vector<WindowScreen> FakeWindowServer::screens() {
  std::lock_guard lock(mutex_);
  record("screens");
  return screens_;
}

bool FakeWindowServer::isApplicationRunning(pid_t pid) {
  std::lock_guard lock(mutex_);
  record("isApplicationRunning " + std::to_string(pid));
  return std::any_of(applications_.begin(), applications_.end(),
                     [&](const Application& a) { return a.pid == pid; });
}

bool FakeWindowServer::isApplicationActive(pid_t pid) {
  std::lock_guard lock(mutex_);
  for (const auto& a : applications_) {
    if (a.pid == pid) return a.active;
  }
  return false;
}

bool FakeWindowServer::activateApplication(pid_t pid, ActivationOptions options) {
  std::lock_guard lock(mutex_);
  record("activate " + std::to_string(pid) + " " + std::to_string(static_cast<int>(options)));
  for (auto& a : applications_) {
    if (a.pid != pid) continue;
    const auto it = a.activationAnswers.find(options);
    const bool answer = it == a.activationAnswers.end() || it->second;
    if (answer) a.active = true;
    return answer;
  }
  return false;
}

bool FakeWindowServer::canControlWindows() {
  std::lock_guard lock(mutex_);
  return canControl_;
}

std::optional<std::vector<WindowElement>> FakeWindowServer::applicationWindows(pid_t pid) {
  std::lock_guard lock(mutex_);
  record("applicationWindows " + std::to_string(pid));
  for (const auto& a : applications_) {
    if (a.pid == pid && !a.windowsReadable) return std::nullopt;
  }
  std::vector<WindowElement> out;
  for (const auto& w : windows_) {
    if (w.pid == pid && w.hasElement) out.push_back(w.number);
  }
  return out;
}

std::optional<std::string> FakeWindowServer::elementTitle(WindowElement element) {
  std::lock_guard lock(mutex_);
  const auto* w = find(element);
  if (!w) return std::nullopt;
  return w->elementTitle ? w->elementTitle : w->title;
}

std::optional<WindowPoint> FakeWindowServer::elementPosition(WindowElement element) {
  std::lock_guard lock(mutex_);
  const auto* w = find(element);
  if (!w) return std::nullopt;
  const Rect f = w->elementFrame.value_or(w->bounds);
  return WindowPoint{f.x, f.y};
}

std::optional<Size> FakeWindowServer::elementSize(WindowElement element) {
  std::lock_guard lock(mutex_);
  const auto* w = find(element);
  if (!w) return std::nullopt;
  return w->elementFrame.value_or(w->bounds).size();
}

std::optional<bool> FakeWindowServer::elementFullScreen(WindowElement element) {
  std::lock_guard lock(mutex_);
  const auto* w = find(element);
  if (!w) return std::nullopt;
  return w->fullScreen;
}

ElementResult FakeWindowServer::setElementPosition(WindowElement element, WindowPoint p) {
  std::lock_guard lock(mutex_);
  record("setPosition " + std::to_string(element) + " " + number(p.x) + "," + number(p.y));
  auto* w = find(element);
  if (!w) return ElementResult::invalidElement;
  if (w->positionResult != ElementResult::success) return w->positionResult;
  w->bounds.x = p.x;
  w->bounds.y = p.y;
  w->elementFrame.reset();
  return ElementResult::success;
}

ElementResult FakeWindowServer::setElementSize(WindowElement element, Size s) {
  std::function<void(std::uint32_t)> hook;
  {
    std::lock_guard lock(mutex_);
    hook = afterResize_;
  }
  const auto result = applySize(element, s);
  if (result == ElementResult::success && hook) hook(element);
  return result;
}

ElementResult FakeWindowServer::applySize(WindowElement element, Size s) {
  std::lock_guard lock(mutex_);
  record("setSize " + std::to_string(element) + " " + number(s.width) + "x" + number(s.height));
  auto* w = find(element);
  if (!w) return ElementResult::invalidElement;
  if (w->sizeResult != ElementResult::success) return w->sizeResult;
  if (!w->keepsSize) {
    if (w->maximumSize) {
      s.width = std::min(s.width, w->maximumSize->width);
      s.height = std::min(s.height, w->maximumSize->height);
    }
    w->bounds.width = s.width;
    w->bounds.height = s.height;
    w->elementFrame.reset();
  }
  return ElementResult::success;
}

ElementResult FakeWindowServer::setElementFullScreen(WindowElement element, bool fullScreen) {
  std::lock_guard lock(mutex_);
  record("setFullScreen " + std::to_string(element) + (fullScreen ? " true" : " false"));
  auto* w = find(element);
  if (!w) return ElementResult::invalidElement;
  if (w->fullScreenResult != ElementResult::success) return w->fullScreenResult;
  if (fullScreen || w->leavesFullScreen) w->fullScreen = fullScreen;
  return ElementResult::success;
}

ElementResult FakeWindowServer::setElementMain(WindowElement element) {
  std::lock_guard lock(mutex_);
  record("setMain " + std::to_string(element));
  const auto* w = find(element);
  return w ? w->mainResult : ElementResult::invalidElement;
}

ElementResult FakeWindowServer::setElementFocused(WindowElement element) {
  std::lock_guard lock(mutex_);
  record("setFocused " + std::to_string(element));
  const auto* w = find(element);
  return w ? w->focusedResult : ElementResult::invalidElement;
}

ElementResult FakeWindowServer::raiseElement(WindowElement element) {
  std::lock_guard lock(mutex_);
  record("raise " + std::to_string(element));
  const auto* w = find(element);
  return w ? w->raiseResult : ElementResult::invalidElement;
}

}  // namespace quendix
