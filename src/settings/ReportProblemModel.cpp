#include "settings/ReportProblemModel.h"

#include <exception>

#include "account/UserAPIService.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Error.h"
#include "foundation/Task.h"
#include "logging/Logger.h"
#include "logging/problem_report/ProblemReportService.h"

namespace quendix::settings {

namespace {

constexpr const char* kFailedText =
    "We couldn\u2019t send your report. Check your connection and try again.";

std::string describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Error& e) {
    return e.errorDescription();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

}  // namespace

bool ReportProblemModel::hasDescription(const std::string& text) {
  return text.find_first_not_of(" \t\n\r\v\f") != std::string::npos;
}

ReportProblemModel::Presentation ReportProblemModel::present(const State& s) {
  Presentation p;
  p.sendEnabled = s.isSignedIn && !s.isSending && s.isOnline && hasDescription(s.text);
  p.showsSpinner = s.isSending;
  if (!s.isSignedIn) {
    p.footerCaption = "Sign in to send a report.";
  } else if (!s.isOnline) {
    p.footerCaption = "You\u2019re offline.";
  }
  p.errorCaption = s.error;
  p.includedText =
      s.includeLogs
          ? "Your description, your Quendix and Linux versions, and your computer model. "
            "Quendix\u2019s log from this computer, with passwords and sign-in tokens removed. It "
            "doesn\u2019t include your recordings."
          : "Your description, your Quendix and Linux versions, and your computer model.";
  if (s.reference) p.bannerTitle = "Sent. Your reference is " + *s.reference + ".";
  return p;
}

ReportProblemModel::Services ReportProblemModel::standardServices(
    UserAPIService& users, const LogUploadAPIService& reports,
    std::function<void(design::ToastKind, const std::string&)> showToast,
    std::function<void(const std::string&)> copyToPasteboard) {
  Services services;
  services.currentTeamId = [&users] { return users.getCurrentUserTeam().publicId; };
  services.sendProblemReport = [&reports](const std::string& teamId, const std::string& description,
                                          bool includeLogs) {
    return reports.sendProblemReport(teamId, description, includeLogs);
  };
  services.showToast = std::move(showToast);
  services.copyToPasteboard = std::move(copyToPasteboard);
  return services;
}

ReportProblemModel::ReportProblemModel(Services services, bool isSignedIn, bool isOnline)
    : services_(std::move(services)) {
  State initial;
  initial.isSignedIn = isSignedIn;
  initial.isOnline = isOnline;
  state.set(initial);
}

ReportProblemModel::~ReportProblemModel() = default;

template <typename F>
void ReportProblemModel::update(F&& change) {
  State next = state.value();
  change(next);
  state.setIfChanged(std::move(next));
}

void ReportProblemModel::setSignedIn(bool signedIn) {
  update([&](State& s) { s.isSignedIn = signedIn; });
}
void ReportProblemModel::setOnline(bool online) {
  update([&](State& s) { s.isOnline = online; });
}
void ReportProblemModel::setText(std::string text) {
  // Editing leaves an error shown until the next send.
  update([&](State& s) { s.text = std::move(text); });
}
void ReportProblemModel::setIncludeLogs(bool include) {
  update([&](State& s) { s.includeLogs = include; });
}
void ReportProblemModel::setShowsIncluded(bool shows) {
  update([&](State& s) { s.showsIncluded = shows; });
}

void ReportProblemModel::send() {
  const State current = state.value();
  if (!present(current).sendEnabled) return;
  update([](State& s) {
    s.error.reset();
    s.reference.reset();
    s.isSending = true;
  });
  const std::string description = current.text;
  const bool includeLogs = current.includeLogs;
  const std::weak_ptr<char> alive = alive_;
  auto services = services_;
  Task<>::detached([this, alive, services, description, includeLogs](std::stop_token) {
    std::optional<std::string> reference;
    std::exception_ptr failure;
    try {
      const std::string teamId = services.currentTeamId();
      reference = services.sendProblemReport(teamId, description, includeLogs);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      Logger::shared().log("Report a problem failed: " + describe(failure), Logger::kErrorLevel,
                           "ReportProblemSection", "send()");
    }
    DispatchQueue::main().async([this, alive, reference] {
      if (!alive.lock()) return;
      if (reference) {
        finishSent(*reference);
      } else {
        finishFailed();
      }
    });
  });
}

void ReportProblemModel::finishSent(const std::string& reference) {
  update([&](State& s) {
    s.isSending = false;
    s.reference = reference;
    s.text.clear();
  });
  if (services_.showToast) services_.showToast(design::ToastKind::success, "Report sent");
}

void ReportProblemModel::finishFailed() {
  update([](State& s) {
    s.isSending = false;
    s.error = kFailedText;
  });
}

void ReportProblemModel::copyReference(const std::string& reference) {
  if (services_.copyToPasteboard) services_.copyToPasteboard(reference);
  if (services_.showToast) services_.showToast(design::ToastKind::neutral, "Reference copied");
}

}  // namespace quendix::settings
