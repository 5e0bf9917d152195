#include "shell/UrlSchemeHandler.h"

#include <algorithm>

#include "foundation/DispatchQueue.h"
#include "foundation/IdGuard.h"
#include "foundation/Text.h"
#include "logging/LogRedaction.h"
#include "logging/Logger.h"

namespace quendix {

namespace {

std::string orNil(const std::optional<std::string>& value) {
  return value ? *value : "nil";
}

// A part of a link anyone can send, as a log line may hold it: at most
// kShown bytes of it, no credential, valid UTF-8.
std::string loggable(const std::optional<std::string>& value) {
  constexpr std::size_t kShown = 64;
  if (!value) return "nil";
  // Redacting only a bounded piece keeps a huge link cheap; a token cut at
  // its end is cut again below.
  std::string text;
  try {
    text = redactSensitiveLogContent(std::string_view(*value).substr(0, 4 * kShown));
  } catch (const std::exception&) {
    return "(not shown)";
  }
  if (text.size() <= kShown && value->size() <= 4 * kShown) return text;
  std::size_t cut = std::min(kShown, text.size());
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return repairedUtf8(std::string_view(text).substr(0, cut)) + "… (" +
         std::to_string(value->size()) + " bytes)";
}

}  // namespace

bool UrlSchemeHandler::processURLs(const std::vector<std::string>& urls) {
  if (urls.empty()) {
    Logger::error("No URLs provided");
    return false;
  }
  bool all = true;
  for (const auto& url : urls) all = processURL(url) && all;
  return all;
}

bool UrlSchemeHandler::processURL(const std::string& url) {
  const auto components = UrlComponents::parse(url);
  if (components.scheme != kScheme) {
    Logger::error("Unsupported URL scheme: " + loggable(components.scheme));
    return false;
  }
  const auto& host = components.host;
  if (host == "new-recording" || host == "new-screencast") return handleNewRecording(url);
  if (host == "auth" || host == "auth-callback") {
    QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
    return actions_.handleSignInCallback && actions_.handleSignInCallback(url);
  }
  Logger::warning("Ignoring quendix:// link with unknown host: " + loggable(host));
  return false;
}

bool UrlSchemeHandler::handleNewRecording(const std::string& url) {
  Logger::info("New recording URL detected");
  const auto components = UrlComponents::parse(url);
  // An id that could name a path or smuggle text counts as absent.
  auto guarded = [&](const char* name) -> std::optional<std::string> {
    auto value = queryValue(name, components);
    if (value && !isSafeId(*value)) {
      Logger::warning(std::string("Recording link: ignoring an invalid ") + name);
      return std::nullopt;
    }
    return value;
  };
  const auto projectId = guarded("project_id");
  const auto teamId = guarded("team_id");
  const auto linkUserId = guarded("user_id");
  Logger::info("Recording link: project_id=" + orNil(projectId) + " team_id=" + orNil(teamId) +
               " user_id=" + orNil(linkUserId));

  const bool signedIn = actions_.isSignedIn && actions_.isSignedIn();
  const auto appUserId = signedIn && actions_.userId ? actions_.userId() : std::nullopt;
  if (linkUserId && appUserId && !appUserId->empty() && *linkUserId != *appUserId) {
    Logger::warning("Recording link is from another account (" + *linkUserId + "); app is " +
                    *appUserId);
    const auto email = actions_.accountEmail ? actions_.accountEmail() : std::nullopt;
    const auto choice = actions_.confirmDifferentAccount ? actions_.confirmDifferentAccount(email)
                                                         : DifferentAccountChoice::cancel;
    switch (choice) {
      case DifferentAccountChoice::switchToBrowserAccount:
        if (actions_.signOut) actions_.signOut();
        if (actions_.initiateSignIn) actions_.initiateSignIn();
        break;
      case DifferentAccountChoice::keepAppAccount:
        if (actions_.acceptHandOff) actions_.acceptHandOff(std::nullopt, std::nullopt, linkUserId);
        openLauncherOnMain();
        break;
      case DifferentAccountChoice::cancel:
        break;
    }
    return true;
  }
  if (actions_.acceptHandOff) actions_.acceptHandOff(teamId, projectId, linkUserId);
  openLauncherOnMain();
  return true;
}

std::optional<std::string> UrlSchemeHandler::queryValue(const std::string& name,
                                                        const UrlComponents& components) {
  if (!components.queryItems) return std::nullopt;
  for (const auto& item : *components.queryItems) {
    if (item.name != name) continue;
    if (item.value && !item.value->empty()) return item.value;
    return std::nullopt;
  }
  return std::nullopt;
}

void UrlSchemeHandler::openLauncherOnMain() {
  if (!actions_.openLauncher) return;
  DispatchQueue::main().async(actions_.openLauncher.get());
}

}  // namespace quendix
