#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "account/AccountTestSupport.h"
#include "account/AuthService.h"

namespace quendix::test {
namespace {

using Check = AuthService::PendingSignInCheck;

class SignInRequestTest : public AuthFixture {
 protected:
  AuthService auth_{dependencies()};
};

TEST_F(SignInRequestTest, PageAddressCarriesItsQueryItemsInOrder) {
  struct Case {
    bool registerAccount = false;
    bool switchAccount = false;
    std::string expected;
  };
  const std::string common =
      "device_name=Ada%20Lovelace%27s%20MacBook%20Pro&platform=mac&state="
      "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
  const std::vector<Case> cases = {
      {.expected = "https://app.quendix.test/auth/desktop-login?" + common + "&locale=pt_BR"},
      {.registerAccount = true,
       .switchAccount = true,
       .expected = "https://app.quendix.test/register?" + common +
                   "&desktop_login=1&switch=1&locale=pt_BR"},
      {.switchAccount = true,
       .expected =
           "https://app.quendix.test/auth/desktop-login?" + common + "&switch=1&locale=pt_BR"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(auth_.beginSignIn(c.registerAccount, c.switchAccount), c.expected);
  }
}

TEST_F(SignInRequestTest, UnusableWebBaseGivesNoAddressButKeepsThePendingSignIn) {
  auto deps = dependencies();
  deps.webBase = "not a url";
  AuthService auth(std::move(deps));
  EXPECT_EQ(auth.beginSignIn(false, false), std::nullopt);
  EXPECT_TRUE(auth.pendingSignIn());
  EXPECT_EQ(logs_.count("Invalid authentication URL for not a url"), 1u);
}

TEST_F(SignInRequestTest, CallbackChecks) {
  const std::string state = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
  struct Case {
    const char* name;
    std::function<std::optional<std::string>(AuthService&, VirtualClock&)> arrange;  // the state
    Check expected;
    bool pendingAfter;
  };
  const std::vector<Case> cases = {
      {"none started", [](auto&, auto&) { return std::optional<std::string>("x"); },
       Check::noneStarted, false},
      {"a moment before 600 s",
       [state](AuthService& a, VirtualClock& c) {
         a.beginSignIn(false, false);
         c.advance(std::chrono::seconds(600) - std::chrono::milliseconds(1));
         return std::optional<std::string>(state);
       },
       Check::ok, false},
      {"exactly 600 s",
       [state](AuthService& a, VirtualClock& c) {
         a.beginSignIn(false, false);
         c.advance(std::chrono::seconds(600));
         return std::optional<std::string>(state);
       },
       Check::expired, false},
      {"upper-case state matches",
       [](AuthService& a, auto&) {
         a.beginSignIn(false, false);
         return std::optional<std::string>("3F2504E0-4F89-41D3-9A0C-0305E82C3301");
       },
       Check::ok, false},
      {"absent state keeps the pending sign-in",
       [](AuthService& a, auto&) {
         a.beginSignIn(false, false);
         return std::optional<std::string>();
       },
       Check::mismatch, true},
      {"another state keeps the pending sign-in",
       [](AuthService& a, auto&) {
         a.beginSignIn(false, false);
         return std::optional<std::string>("other");
       },
       Check::mismatch, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auth_.setPendingSignIn(std::nullopt);
    const auto callbackState = c.arrange(auth_, clock_);
    EXPECT_EQ(auth_.consumePendingSignIn(callbackState), c.expected);
    EXPECT_EQ(auth_.pendingSignIn().has_value(), c.pendingAfter);
  }
}

TEST_F(SignInRequestTest, StateIsUsedOnceAndANewSignInReplacesTheOld) {
  nextUUID_ = "11111111-1111-4111-8111-111111111111";
  auth_.beginSignIn(false, false);
  nextUUID_ = "22222222-2222-4222-8222-222222222222";
  auth_.beginSignIn(false, false);
  EXPECT_EQ(auth_.consumePendingSignIn("11111111-1111-4111-8111-111111111111"), Check::mismatch);
  EXPECT_EQ(auth_.consumePendingSignIn("22222222-2222-4222-8222-222222222222"), Check::ok);
  EXPECT_EQ(auth_.consumePendingSignIn("22222222-2222-4222-8222-222222222222"), Check::noneStarted);
}

TEST_F(SignInRequestTest, SystemStatesAreFreshCanonicalLowerCaseUUIDs) {
  auto deps = dependencies();
  deps.makeUUID = nullptr;
  AuthService auth(std::move(deps));
  auth.beginSignIn(false, false);
  const std::string first = auth.pendingSignIn()->state;
  auth.beginSignIn(false, false);
  const std::string second = auth.pendingSignIn()->state;
  EXPECT_NE(first, second);
  for (const auto& state : {first, second}) {
    ASSERT_EQ(state.size(), 36u);
    for (std::size_t i = 0; i < state.size(); ++i) {
      if (i == 8 || i == 13 || i == 18 || i == 23) {
        EXPECT_EQ(state[i], '-');
      } else {
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(state[i])) &&
                    !std::isupper(static_cast<unsigned char>(state[i])));
      }
    }
  }
}

// A generator whose state is copied into a child process would hand both
// processes the same next state; every state must come from the kernel.
TEST_F(SignInRequestTest, SystemStatesDifferAcrossAFork) {
  auto deps = dependencies();
  deps.makeUUID = nullptr;
  AuthService auth(std::move(deps));
  auth.beginSignIn(false, false);  // whatever the source, it is in use now
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    auth.beginSignIn(false, false);
    const std::string state = auth.pendingSignIn()->state;
    const bool written =
        ::write(pipeFds[1], state.data(), state.size()) == static_cast<ssize_t>(state.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(pipeFds[1]);
  auth.beginSignIn(false, false);
  const std::string parentState = auth.pendingSignIn()->state;
  std::string childState(64, '\0');
  const ssize_t got = ::read(pipeFds[0], childState.data(), childState.size());
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(got, 36);
  childState.resize(36);
  EXPECT_NE(childState, parentState);
}

TEST_F(SignInRequestTest, InitiateOpensThePageAndLogsOnlyItsBase) {
  std::vector<std::string> notOpened;
  auth_.initiateSignIn([&](const std::string& page) { notOpened.push_back(page); });
  ASSERT_EQ(opener_->opened().size(), 1u);
  EXPECT_NE(opener_->opened()[0].find("state=3f2504e0"), std::string::npos);
  EXPECT_EQ(logs_.count("Opening authentication URL: https://app.quendix.test/auth/desktop-login"),
            1u);
  EXPECT_EQ(logs_.count("3f2504e0"), 0u);
  loop_.runPending();
  EXPECT_TRUE(notOpened.empty());

  // With no browser the page to copy is handed back.
  opener_->setAccepts(false);
  auth_.initiateSignIn([&](const std::string& page) { notOpened.push_back(page); });
  loop_.runPending();
  ASSERT_EQ(notOpened.size(), 1u);
  EXPECT_EQ(notOpened[0], opener_->opened().back());
}

TEST(DeviceName, ModelNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"MacBookPro18,3", "MacBook Pro"},
      {"MacBookAir10,1", "MacBook Air"},
      {"MacBook10,1", "MacBook"},
      {"iMac21,1", "iMac"},
      {"Macmini9,1", "Mac mini"},
      {"MacPro7,1", "Mac Pro"},
      {"Mac13,1", "Mac Studio"},
      {"iMacPro1,1", "iMac"},
      {"XPS 13 9310", "XPS 13 9310"},
      {"  ThinkPad X1 Carbon Gen 9 ", "ThinkPad X1 Carbon Gen 9"},
      {"", "Computer"},
  };
  for (const auto& [identifier, name] : cases) {
    EXPECT_EQ(AuthService::modelName(identifier), name) << identifier;
  }
}

TEST(DeviceName, DecodeCStringStopsAtNulAndRepairsInvalidUtf8) {
  EXPECT_EQ(AuthService::decodeCString(std::string("Mac13,1\0junk", 12)), "Mac13,1");
  EXPECT_EQ(AuthService::decodeCString("no terminator"), "");
  EXPECT_EQ(AuthService::decodeCString(std::string("a\xFF"
                                                   "b\0",
                                                   4)),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(AuthService::decodeCString(std::string("\xC3\xA9\0", 3)), "\xC3\xA9");
}

TEST_F(SignInRequestTest, DeviceNameJoinsFullNameAndModel) {
  EXPECT_EQ(auth_.deviceName(), "Ada Lovelace's MacBook Pro");
  systemInfo_->set("root", std::nullopt);
  EXPECT_EQ(auth_.deviceName(), "root's Computer");
}

}  // namespace
}  // namespace quendix::test
