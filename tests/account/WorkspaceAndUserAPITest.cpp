#include <gtest/gtest.h>

#include "account/ApiFixture.h"
#include "account/UserAPIService.h"
#include "account/WorkspaceAPIService.h"

namespace quendix::test {
namespace {

using W = WorkspaceEndpoints;

class ServiceClientsTest : public ApiFixture {
 protected:
  ServiceClientsTest() { answer(R"({"success":true})"); }
  // Every request is answered with this 200 body (validation included).
  void answer(std::string body, int status = 200) {
    respond([body, status](const HttpRequest& r) -> std::optional<Reply> {
      if (r.url.find("/token/validate") != std::string::npos) {
        return json(200, R"({"success":true})");
      }
      return json(status, body);
    });
  }
  void signIn(const std::string& user = "user-1") {
    ASSERT_TRUE(auth_.signIn("access", user, std::nullopt, std::nullopt));
    loop_.runPending();
  }

  WorkspaceAPIService workspace_{auth_, environment_};
  std::vector<std::pair<std::optional<RecordingServerConsent>, std::string>> consents_;
  UserAPIService user_{auth_,
                       [this](std::optional<RecordingServerConsent> c, const std::string& id) {
                         consents_.emplace_back(c, id);
                       },
                       environment_};
};

TEST_F(ServiceClientsTest, NothingIsSentWithoutAUserId) {
  const APIError missing =
      APIError::authenticationError("User ID is missing - please sign in again");
  EXPECT_EQ(awaitError<W::TeamsData>([this] { return workspace_.teams(); }), missing);
  EXPECT_EQ(awaitError<bool>([this] {
              workspace_.setCurrentTeam("t");
              return true;
            }),
            missing);
  EXPECT_EQ(awaitError<W::RecordingTargetData>(
                [this] { return workspace_.recordingTarget(std::nullopt, std::nullopt); }),
            missing);
  EXPECT_EQ(awaitError<CurrentUserTeam>([this] { return user_.getCurrentUserTeam(); }), missing);
  user_.refreshCurrentUserTeam();
  EXPECT_EQ(logs_.count("Cannot get user team: No user ID available"), 2u);
  EXPECT_TRUE(sent().empty());
}

TEST_F(ServiceClientsTest, RecordingTargetQuery) {
  struct Case {
    std::optional<std::string> team, project;
    std::string url;
  };
  const std::string base = "https://api.quendix.test/api/app/user/user%2F1/recording-target";
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, base},
      {std::string(""), std::string(""), base},
      {std::nullopt, std::string("p 1"), base + "?project_id=p%201"},
      {std::string("t&x"), std::string("p"), base + "?team_id=t%26x&project_id=p"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(workspace_.recordingTargetURL("user/1", c.team, c.project), c.url);
  }
}

TEST_F(ServiceClientsTest, WorkspaceAnswers) {
  signIn();
  struct Case {
    const char* name;
    std::string body;
    std::function<void()> call;
    std::optional<APIError::Kind> kind;
    std::string message;
  };
  auto teams = [this] { workspace_.teams(); };
  auto target = [this] { workspace_.recordingTarget(std::string("t"), std::nullopt); };
  auto change = [this] { workspace_.setCurrentTeam("t"); };
  const std::vector<Case> cases = {
      {"teams: success false with an empty message", R"({"success":false,"message":""})", teams,
       APIError::Kind::serverError, ""},
      {"teams: data null", R"({"success":true,"data":null})", teams, APIError::Kind::serverError,
       "Quendix couldn\u2019t load your workspaces."},
      {"teams: null list decodes", R"({"success":true,"data":{"teams":null}})", teams, std::nullopt,
       ""},
      {"teams: item without public_id", R"({"success":true,"data":{"teams":[{"name":"x"}]}})",
       teams, APIError::Kind::decodingError, ""},
      {"target: empty team id", R"({"success":true,"data":{"team":{"public_id":""}}})", target,
       APIError::Kind::serverError, "Quendix couldn\u2019t find that workspace."},
      {"target: no team", R"({"success":true,"data":{"project":{"public_id":"p"}}})", target,
       APIError::Kind::decodingError, ""},
      {"switch: success whatever the data", R"({"success":true,"data":[1,2]})", change,
       std::nullopt, ""},
      {"switch: refused", R"({"success":false})", change, APIError::Kind::serverError,
       "Quendix couldn\u2019t switch the workspace."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.body);
    auto error = awaitError<bool>([&c] {
      c.call();
      return true;
    });
    EXPECT_EQ(error ? std::optional<APIError::Kind>(error->kind()) : std::nullopt, c.kind);
    if (error && c.kind == APIError::Kind::serverError) {
      EXPECT_EQ(error->message(), c.message);
    }
  }
  const auto switches = sentTo("/current_team");
  ASSERT_FALSE(switches.empty());
  EXPECT_EQ(switches[0].method, HttpMethod::put);
  EXPECT_EQ(bodyOf(switches[0]), json::Json::parse(R"({"team_id":"t"})"));
}

TEST(CurrentUserTeamDecoding, RecordingConsentNeverFailsTheRecord) {
  struct Case {
    const char* consent;  // nullptr: key absent
    std::optional<RecordingServerConsent> expected;
  };
  const std::vector<Case> cases = {
      {R"({"version":2,"agreed_at":"2024-01-01T00:00:00Z","platform":"mac"})",
       RecordingServerConsent::agreed(2)},
      {"null", RecordingServerConsent::none()},
      {nullptr, std::nullopt},
      {"true", std::nullopt},
      {"3", std::nullopt},
      {R"("yes")", std::nullopt},
      {R"({"agreed_at":"x"})", std::nullopt},
      {R"({"version":"2"})", std::nullopt},
      {R"({"version":2,"agreed_at":5})", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string text = R"({"public_id":"t1","name":"Team")";
    if (c.consent) text += std::string(R"(,"recording_consent":)") + c.consent;
    text += "}";
    const auto team = CurrentUserTeam::fromJson(json::Json::parse(text));
    EXPECT_EQ(team.recordingConsent, c.expected) << (c.consent ? c.consent : "absent");
    EXPECT_EQ(team.publicId, "t1");
  }
  EXPECT_THROW(CurrentUserTeam::fromJson(
                   json::Json::parse(R"({"public_id":"t","name":"n","permissions":"admin"})")),
               JsonDecodingError);
}

TEST_F(ServiceClientsTest, CurrentTeamAnswers) {
  signIn("user-1");
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::string> error;  // serverError message; "decoding" for that kind
    bool handedOn;
  };
  const std::vector<Case> cases = {
      {"good",
       R"({"success":true,"data":{"public_id":"t1","name":"Team","recording_consent":null}})",
       std::nullopt, true},
      {"data null", R"({"success":true,"data":null})",
       std::string("Failed to retrieve user team information"), false},
      {"unsuccessful", R"({"success":false,"message":"No team"})", std::string("No team"), false},
      {"empty name hands the consent on first",
       R"({"success":true,"data":{"public_id":"t1","name":"","recording_consent":{"version":1}}})",
       std::string("Invalid team data received from server"), true},
      {"permissions of the wrong type",
       R"({"success":true,"data":{"public_id":"t1","name":"T","permissions":"x"}})",
       std::string("decoding"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    consents_.clear();
    answer(c.body);
    auto error = awaitError<CurrentUserTeam>([this] { return user_.getCurrentUserTeam(); });
    if (!c.error) {
      EXPECT_FALSE(error);
    } else if (*c.error == "decoding") {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->kind(), APIError::Kind::decodingError);
    } else {
      ASSERT_TRUE(error);
      EXPECT_EQ(*error, APIError::serverError(*c.error));
    }
    EXPECT_EQ(consents_.size(), c.handedOn ? 1u : 0u);
    if (c.handedOn) {
      EXPECT_EQ(consents_[0].second, "user-1");
    }
  }
  EXPECT_EQ(logs_.count("Failed to get user team: No team"), 1u);
  EXPECT_GE(logs_.count("User team API error: "), 1u);
}

TEST_F(ServiceClientsTest, RecordingConsentRequestAndAnswers) {
  signIn();
  struct Case {
    const char* name;
    std::string body;
    std::optional<RecordingServerConsent> expected;
    std::optional<APIError::Kind> error;
  };
  const std::vector<Case> cases = {
      {"agreed", R"({"success":true,"data":{"recording_consent":{"version":1}}})",
       RecordingServerConsent::agreed(1), std::nullopt},
      {"no data", R"({"success":true})", RecordingServerConsent::none(), std::nullopt},
      {"consent null", R"({"success":true,"data":{"recording_consent":null}})",
       RecordingServerConsent::none(), std::nullopt},
      {"consent without version", R"({"success":true,"data":{"recording_consent":{}}})",
       std::nullopt, APIError::Kind::decodingError},
      {"unsuccessful", R"({"success":false})", std::nullopt, APIError::Kind::serverError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.body);
    std::optional<RecordingServerConsent> got;
    std::optional<APIError> error;
    try {
      got = await<RecordingServerConsent>(
          [this] { return user_.updateRecordingConsent("user-1", 1, true); });
    } catch (const APIError& e) {
      error = e;
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(error ? std::optional<APIError::Kind>(error->kind()) : std::nullopt, c.error);
    if (c.error == APIError::Kind::serverError) {
      EXPECT_EQ(error->message(), "Recording agreement not saved");
    }
  }
  const auto puts = sentTo("/recording-consent");
  ASSERT_FALSE(puts.empty());
  EXPECT_EQ(puts[0].method, HttpMethod::put);
  EXPECT_EQ(puts[0].url, "https://api.quendix.test/api/app/user/user-1/recording-consent");
  EXPECT_EQ(bodyOf(puts[0]), json::Json::parse(R"({"version":1,"agreed":true,"platform":"mac"})"));
}

}  // namespace
}  // namespace quendix::test
