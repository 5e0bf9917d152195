#include "setup/SetupPage.h"

#include "foundation/UrlComponents.h"

namespace quendix::setup {

std::string signInWaitingHint(const std::string& webBase) {
  const auto host = UrlComponents::parse(webBase).host;
  const std::string name = host && !host->empty() ? *host : "Quendix";
  return "We opened " + name + ". If your browser asks to open Quendix, choose Open.";
}

SetupAccountSection presentAccountSection(const SetupState& state, const std::string& webBase) {
  using Form = SetupAccountSection::Form;
  SetupAccountSection section;
  if (state.isLoading) {
    section.form = Form::skeleton;
  } else if (state.isSignedIn) {
    section.form = Form::signedIn;
    section.content.well = design::StatusWellState::done();
    section.content.title = "Signed in";
    section.content.subtitle = state.email.value_or("Your Quendix account");
    section.content.spokenLabel =
        state.email ? "Sign in, done. Signed in as " + *state.email + "." : "Sign in, done.";
    section.workspaceName = state.workspaceName;
  } else if (state.signInPhase == SignInFlow::Phase::waiting) {
    section.form = Form::waiting;
    section.content.well = design::StatusWellState::waiting();
    section.content.title = "Finish signing in in your browser";
    switch (state.signInHandOff) {
      case SignInFlow::HandOff::opening:
        section.content.subtitle = SignInFlow::kOpeningBrowserText;
        break;
      case SignInFlow::HandOff::failed:
        section.content.well = design::StatusWellState::attention(design::HUDIcon::warning);
        section.content.subtitle = SignInFlow::kNoBrowserText;
        section.offersCopyFirst = true;
        break;
      case SignInFlow::HandOff::opened:
        section.content.subtitle =
            state.signInTakingLong ? "Still waiting. If you’ve signed in, check the browser tab "
                                     "for an Open Quendix button."
                                   : signInWaitingHint(webBase);
        break;
    }
  } else {
    section.form = Form::signIn;
    section.content.well = design::StatusWellState::icon(design::HUDIcon::user);
    section.content.title = "Sign in";
    section.content.badge = "Required";
    section.content.subtitle = "Your recordings upload to your Quendix workspace.";
    section.content.spokenLabel = "Sign in, required, not done.";
    const bool prominent = state.nextStep() == SetupStep::signIn();
    section.signInButton = setupStepButtonStyle(prominent);
    section.signInIsDefault = prominent;
  }

  if (state.signInNotice && !state.isSignedIn) {
    const auto notice = *state.signInNotice;
    section.banner = SetupAccountSection::Banner{
        notice == SignInFlow::Notice::expired ? design::BannerKind::warning
                                              : design::BannerKind::error,
        SignInFlow::message(notice), true};
  } else if (!state.isLoading && !state.isSignedIn && !state.isOnline) {
    section.banner = SetupAccountSection::Banner{
        design::BannerKind::warning, "You seem to be offline. Connect to sign in.", false};
  }
  return section;
}

std::string nextStepLinkTitle(const SetupStep& step) {
  switch (step.kind()) {
    case SetupStep::Kind::signIn:
      return "Next: sign in";
    case SetupStep::Kind::permission:
      return "Next: allow " + systemName(*step.permission());
    case SetupStep::Kind::agreement:
      return "Next: agree to what Quendix records";
  }
  return {};
}

SetupPagePresentation presentSetupPage(const SetupState& state) {
  using Default = SetupPagePresentation::DefaultButton;
  SetupPagePresentation page;
  page.progressText = std::to_string(state.doneCount()) + " of " +
                      std::to_string(state.totalCount()) + " required steps done";
  page.progressFraction = state.progressFraction();
  page.nextStep = state.nextStep();
  if (page.nextStep) page.nextStepLink = nextStepLinkTitle(*page.nextStep);
  page.openRecorderEnabled = state.isComplete();

  if (!page.nextStep) {
    page.defaultButton = Default::openRecorder;
  } else if (page.nextStep->kind() == SetupStep::Kind::signIn) {
    // The "Sign in" button shows only in the plain sign-in form; while
    // loading or waiting for the browser nothing answers Return.
    const auto form = presentAccountSection(state, {}).form;
    page.defaultButton =
        form == SetupAccountSection::Form::signIn ? Default::signIn : Default::none;
  } else if (page.nextStep->kind() == SetupStep::Kind::permission && !state.isLoading) {
    const auto status = state.status(*page.nextStep->permission());
    // Checking shows no button; the other undone statuses show the step's one.
    page.defaultButton = status == SetupPermissionStatus::checking ? Default::none
                                                                   : Default::permission;
  }
  return page;
}

bool isScrolled(double columnTop) { return columnTop < -SetupPageMetrics::scrolledThreshold; }

const std::vector<AgreementLink>& agreementLinks() {
  static const std::vector<AgreementLink> links{
      {"Terms", "/terms"}, {"Privacy", "/privacy"}, {"Security and trust", "/security"}};
  return links;
}

}  // namespace quendix::setup
