#include "api/AppLanguage.h"

#include <cstdlib>

#include "platform/http/HttpUrl.h"

namespace quendix::AppLanguage {

namespace {

// The localizations the program ships. Only the development language for
// now; a translation adds its code here with its strings.
const std::vector<std::string>& shippedLocalizations() {
  static const std::vector<std::string> shipped = {"en"};
  return shipped;
}

// "pt_BR.UTF-8@euro" -> "pt-BR"; "zh_TW" -> "zh-Hant"; "C"/"POSIX" -> "".
std::string localizationOf(std::string locale) {
  if (const auto cut = locale.find_first_of(".@"); cut != std::string::npos) locale.resize(cut);
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  std::string language = locale;
  std::string region;
  if (const auto sep = locale.find_first_of("_-"); sep != std::string::npos) {
    language = locale.substr(0, sep);
    region = locale.substr(sep + 1);
  }
  if (language == "zh") {
    if (region == "TW" || region == "HK" || region == "MO" || region == "Hant") return "zh-Hant";
    return "zh-Hans";
  }
  return region.empty() ? language : language + "-" + region;
}

std::vector<std::string> userLocalesFromEnvironment() {
  std::vector<std::string> out;
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string text(list);
    std::size_t start = 0;
    while (start <= text.size()) {
      const auto colon = text.find(':', start);
      out.push_back(text.substr(start, colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(name); value && *value) {
      out.emplace_back(value);
      break;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> preferredLocalizations(const std::vector<std::string>& userLocales,
                                                const std::vector<std::string>& shipped) {
  std::vector<std::string> out;
  auto add = [&](const std::string& code) {
    for (const auto& have : out) {
      if (have == code) return;
    }
    out.push_back(code);
  };
  for (const auto& locale : userLocales) {
    const std::string wanted = localizationOf(locale);
    if (wanted.empty()) continue;
    const std::string language = wanted.substr(0, wanted.find('-'));
    for (const auto& candidate : shipped) {
      if (candidate == wanted) add(candidate);
    }
    for (const auto& candidate : shipped) {
      if (candidate == language) add(candidate);
    }
  }
  if (out.empty()) out.push_back("en");
  return out;
}

std::vector<std::string> preferredLocalizations() {
  return preferredLocalizations(userLocalesFromEnvironment(), shippedLocalizations());
}

std::string serverLocaleCode(const std::vector<std::string>& preferred) {
  const std::string first = preferred.empty() ? "en" : preferred.front();
  if (first == "pt-BR") return "pt_BR";
  if (first == "zh-Hans") return "zh_CN";
  if (first == "zh-Hant") return "zh_TW";
  return first;
}

std::string serverLocaleCode() {
  return serverLocaleCode(preferredLocalizations());
}

std::set<std::string> serviceHosts(const std::string& apiBase, const std::string& webBase) {
  std::set<std::string> hosts;
  for (const auto* base : {&apiBase, &webBase}) {
    if (const auto url = HttpUrl::parse(*base)) hosts.insert(url->host);
  }
  return hosts;
}

HttpRequest Adapter::operator()(HttpRequest request) const {
  if (request.headers.contains("Accept-Language")) return request;
  const auto url = HttpUrl::parse(request.url);
  if (!url) return request;
  if (!serviceHosts(apiBase, webBase).contains(url->host)) return request;
  request.headers.set("Accept-Language",
                      serverLocaleCode(localizations ? localizations() : preferredLocalizations()));
  return request;
}

}  // namespace quendix::AppLanguage
