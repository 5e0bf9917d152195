#pragma once

#include <optional>
#include <string>
#include <vector>

#include "design/Components.h"
#include "design/HUDButtonStyle.h"
#include "setup/SetupRows.h"
#include "setup/SetupState.h"

namespace quendix::setup {

// The account section: the sign-in row in one of four forms and at most
// one banner under it.
struct SetupAccountSection {
  enum class Form { skeleton, signedIn, waiting, signIn };
  struct Banner {
    design::BannerKind kind;
    std::string title;
    // With a close button that clears the notice.
    bool dismissible;
    friend bool operator==(const Banner&, const Banner&) = default;
  };

  Form form = Form::skeleton;
  // Empty for the skeleton.
  SetupRowContent content;
  // Signed in: the workspace's name over the "Switch account" link.
  std::optional<std::string> workspaceName;
  // Not signed in: the "Sign in" step button.
  std::optional<design::HUDButtonStyle> signInButton;
  bool signInIsDefault = false;
  std::optional<Banner> banner;
  // Waiting, and no browser took the page: copying the link leads on.
  bool offersCopyFirst = false;
};

// `webBase` is the service's web address; its host names the page the
// browser was sent to.
SetupAccountSection presentAccountSection(const SetupState& state, const std::string& webBase);

// The hint under "Finish signing in in your browser".
std::string signInWaitingHint(const std::string& webBase);

// The parts of the page that follow from the snapshot alone.
struct SetupPagePresentation {
  std::string progressText;
  double progressFraction = 0;
  // The footer: a link to the next step, or the ready label when none.
  std::optional<SetupStep> nextStep;
  std::optional<std::string> nextStepLink;
  bool openRecorderEnabled = false;
  // At most one button of the page answers Return.
  enum class DefaultButton { none, signIn, permission, openRecorder };
  DefaultButton defaultButton = DefaultButton::none;
};

SetupPagePresentation presentSetupPage(const SetupState& state);
std::string nextStepLinkTitle(const SetupStep& step);

// The page's sizes and the agreement's texts.
struct SetupPageMetrics {
  static constexpr double maxContentWidth = 640;
  static constexpr double toolbarBand = 52;
  static constexpr double sectionSpacing = 22;
  // The top divider shows once the column has moved up by more than this.
  static constexpr double scrolledThreshold = 0.5;
  static constexpr double animationSeconds = 0.15;
};

// Whether the toolbar band's divider shows for the column's top edge.
bool isScrolled(double columnTop);

// The maker's pages the agreement links to, under the site's address.
struct AgreementLink {
  std::string title;
  std::string path;
};
const std::vector<AgreementLink>& agreementLinks();

}  // namespace quendix::setup
