#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/http/HttpSession.h"

namespace quendix::AppLanguage {

// The localizations the program ships, in the order the user prefers them:
// each language of LANGUAGE, LC_ALL, LC_MESSAGES and LANG in turn ("pt_BR"
// counts as "pt-BR", "zh_TW" as "zh-Hant"), kept when shipped (exactly, or
// by its language alone); the development language "en" when none is.
std::vector<std::string> preferredLocalizations();
// The same rule over an explicit list of POSIX locale names.
std::vector<std::string> preferredLocalizations(const std::vector<std::string>& userLocales,
                                                const std::vector<std::string>& shipped);

// The language code the service expects for the first preferred
// localization: "pt-BR" -> "pt_BR", "zh-Hans" -> "zh_CN", "zh-Hant" ->
// "zh_TW", anything else unchanged; "en" for an empty list.
std::string serverLocaleCode(const std::vector<std::string>& preferredLocalizations);
std::string serverLocaleCode();

// The hosts of the two service addresses (those that parse and have one).
std::set<std::string> serviceHosts(const std::string& apiBase, const std::string& webBase);

// The request adapter of both sessions: requests to a service host that do
// not yet carry "Accept-Language" (in any letter case) get the server's
// language code; every other request passes unchanged. The code and the
// hosts are worked out again for every request. Never fails a request.
struct Adapter {
  std::string apiBase;
  std::string webBase;
  std::function<std::vector<std::string>()> localizations;

  HttpRequest operator()(HttpRequest request) const;
};

}  // namespace quendix::AppLanguage
