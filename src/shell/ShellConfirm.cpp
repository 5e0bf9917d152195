#include "shell/ShellConfirm.h"

#include <cstdio>

#include "foundation/DispatchQueue.h"
#include "platform/system_info/UrlOpener.h"

namespace quendix {

namespace {

// A warning that asks with two buttons: the safe one first, the default and
// the answer to Escape, then the one that acts.
AlertRequest warningQuestion(const std::string& title, const std::string& message,
                             const std::string& safeTitle, const std::string& actionTitle) {
  AlertRequest request;
  request.title = title;
  request.message = message;
  request.style = AlertStyle::warning;
  request.buttons = {safeTitle, actionTitle};
  request.defaultButton = 0;
  request.cancelButton = 0;
  return request;
}

}  // namespace

struct ShellConfirm::Prompt {
  bool finished = false;
  std::function<void()> action;
};

ShellConfirm::ShellConfirm(AlertPresenter& presenter, design::Announcer& announcer,
                           std::shared_ptr<UrlOpener> urlOpener, Actions actions)
    : presenter_(presenter),
      announcer_(announcer),
      urlOpener_(std::move(urlOpener)),
      actions_(std::move(actions)),
      alive_(std::make_shared<bool>(true)) {}

ShellConfirm::~ShellConfirm() {
  *alive_ = false;
}

void ShellConfirm::ask(const std::string& title, const std::string& message,
                       const std::string& safeTitle, const std::string& actionTitle,
                       std::function<void()> action) {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  presenter_.activate();
  if (current_) {
    presenter_.raiseQuestion();
    return;
  }
  auto prompt = std::make_shared<Prompt>();
  prompt->action = std::move(action);
  current_ = prompt;

  const AlertRequest request = warningQuestion(title, message, safeTitle, actionTitle);
  // The presenter may report a click and then the close that follows it:
  // only the first answer counts, and it frees the slot before the action
  // runs so the action may ask again.
  presenter_.showQuestion(request, [this, alive = alive_, prompt](int response) {
    if (!*alive || prompt->finished) return;
    prompt->finished = true;
    if (current_ == prompt) current_.reset();
    if (response == kAlertFirstButtonResponse + 1 && prompt->action) prompt->action();
  });
}

bool ShellConfirm::isAsking() const {
  return current_ != nullptr;
}

void ShellConfirm::confirmSwitchAccount(const std::string& title, const std::string& message,
                                        const std::string& cancelTitle,
                                        const std::string& actionTitle, bool destructive,
                                        AlertWindow window) {
  confirm(title, message, cancelTitle, actionTitle, destructive, window,
          actions_.switchAccount.get());
}

void ShellConfirm::confirmSignOut(const std::string& title, const std::string& message,
                                  const std::string& cancelTitle, const std::string& actionTitle,
                                  bool destructive, AlertWindow window) {
  confirm(title, message, cancelTitle, actionTitle, destructive, window, actions_.signOut.get());
}

void ShellConfirm::confirm(const std::string& title, const std::string& message,
                           const std::string& cancelTitle, const std::string& actionTitle,
                           bool destructive, AlertWindow window,
                           const std::function<void()>& action) {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  AlertRequest request = warningQuestion(title, message, cancelTitle, actionTitle);
  if (destructive) request.destructiveButton = 1;
  auto onResponse = [action](int response) {
    if (response == kAlertFirstButtonResponse + 1 && action) action();
  };
  if (window != nullptr && presenter_.isWindowVisible(window)) {
    presenter_.beginSheet(request, window, onResponse);
    return;
  }
  presenter_.activate();
  onResponse(presenter_.runModal(request));
}

bool ShellConfirm::confirmDeletePending() {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  AlertRequest request = warningQuestion("Delete this recording?",
                                         "It’s removed from this computer and can’t be recovered.",
                                         "Cancel", "Delete");
  request.destructiveButton = 1;
  presenter_.activate();
  return presenter_.runModal(request) == kAlertFirstButtonResponse + 1;
}

void ShellConfirm::announce(const std::string& text, design::Announcer::Priority priority) {
  announcer_.announce(text, priority);
}

bool ShellConfirm::openURL(const std::string& url,
                           Required<std::function<void(bool opened)>> done) {
  if (urlOpener_ == nullptr) {
    DispatchQueue::main().async([done = done.get()] { done(false); });
    return false;
  }
  return urlOpener_->open(url, done.get());
}

std::string ShellConfirm::formatDuration(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const auto hours = seconds / 3600;
  const auto minutes = (seconds % 3600) / 60;
  const auto secs = seconds % 60;
  char text[48];
  if (hours > 0)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(secs));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(minutes),
                  static_cast<long long>(secs));
  return text;
}

std::string ShellConfirm::appLocale(const std::vector<std::string>& localizations,
                                    const std::string& currentLocale) {
  const std::string localization = localizations.empty() ? "en" : localizations.front();
  // "en_GB.UTF-8" and "en-GB" both speak "en".
  const auto end = currentLocale.find_first_of("_-.@");
  const std::string language = currentLocale.substr(0, end);
  if (!language.empty() && (localization == language || localization.rfind(language + "-", 0) == 0))
    return currentLocale;
  return localization;
}

}  // namespace quendix
