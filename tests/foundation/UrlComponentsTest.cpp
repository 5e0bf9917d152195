#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/UrlComponents.h"

namespace quendix {
namespace {

using Items = std::vector<UrlComponents::QueryItem>;

struct UrlCase {
  std::string url;
  std::optional<std::string> scheme;
  std::optional<std::string> host;
  std::optional<Items> items;
};

TEST(UrlComponents, ReadsSchemeHostAndDecodedQueryItems) {
  const UrlCase cases[] = {
      {"https://app.example.com/sign-in?a=1&b", "https", "app.example.com",
       Items{{"a", "1"}, {"b", std::nullopt}}},
      // User info and port are not part of the host; an IPv6 host keeps its brackets.
      {"http://me:pw@host.example:8080/x", "http", "host.example", std::nullopt},
      {"http://[::1]:8787/?x=", "http", "[::1]", Items{{"x", ""}}},
      // A link of our own: the host is the action, the query is percent-decoded.
      {"quendix://auth?state=a%2Fb%20c&code=%e2%82%AC", "quendix", "auth",
       Items{{"state", "a/b c"}, {"code", "\xE2\x82\xAC"}}},
      // The fragment ends the address: a '?' inside it starts no query.
      {"quendix://auth#x?state=1", "quendix", "auth", std::nullopt},
      {"quendix://auth?state=1#frag&x=2", "quendix", "auth", Items{{"state", "1"}}},
      // A broken escape anywhere leaves the query unread, not half read.
      {"quendix://auth?a=1&state=%zz", "quendix", "auth", std::nullopt},
      {"quendix://auth?a=%4", "quendix", "auth", std::nullopt},
      {"quendix://auth?%=1", "quendix", "auth", std::nullopt},
      // An empty query is one item with an empty name; empty items are kept.
      {"quendix://auth?", "quendix", "auth", Items{{"", std::nullopt}}},
      {"quendix://auth?a&&b=", "quendix", "auth",
       Items{{"a", std::nullopt}, {"", std::nullopt}, {"b", ""}}},
      // No scheme without a letter first or with other characters in it.
      {"1http://host/?a=b", std::nullopt, std::nullopt, Items{{"a", "b"}}},
      {"a b://host", std::nullopt, std::nullopt, std::nullopt},
      {"mailto:someone@example.com", "mailto", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const UrlComponents parts = UrlComponents::parse(c.url);
    EXPECT_EQ(parts.scheme, c.scheme);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.queryItems, c.items);
  }
}

}  // namespace
}  // namespace quendix
