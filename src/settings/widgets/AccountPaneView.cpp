#include "settings/widgets/AccountPaneView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDBanner.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Select.h"
#include "design/widgets/SettingsRows.h"
#include "design/widgets/Wells.h"
#include "settings/widgets/PaneLayout.h"

namespace quendix::settings {

using namespace panes;

AccountPaneView::AccountPaneView(
    std::unique_ptr<AccountPaneModel> model,
    std::function<std::vector<Subscription>(std::function<void()>)> observe, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName(QStringLiteral("AccountPane"));
  layout_ = column(this, 0);
  model_->appear();
  rebuild();
  if (observe) {
    observations_ = observe([this] {
      model_->update();
      requestRebuild();
    });
  }
}

void AccountPaneView::requestRebuild() {
  // A menu runs a nested loop inside its owner; other popups do not.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) {
    rebuild();
    return;
  }
  if (waitingForMenu_) return;
  waitingForMenu_ = true;
  QObject::connect(menu, &QObject::destroyed, this, [this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          waitingForMenu_ = false;
          requestRebuild();
        },
        Qt::QueuedConnection);
  });
}

void AccountPaneView::rebuild() {
  clearLayout(layout_);
  const auto p = model_->presentation();
  content_ = new QWidget;
  auto* stack = column(content_, 22);
  const auto& hud = design::hudPaletteOf(this);
  if (!p.signedIn) {
    auto* section = new design::HUDSettingsSection(std::nullopt, std::nullopt);
    auto* invite = new QWidget;
    auto* items = new QVBoxLayout(invite);
    items->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("You’re not signed in"));
    title->setFont(design::designFont(17, Weight::semibold));
    auto* text = new design::HUDCaption(
        QStringLiteral("Sign in to record. Your recordings upload to your Quendix workspace."),
        std::nullopt, 13, 19);
    text->setAlignment(Qt::AlignHCenter);
    text->setMaximumWidth(320);
    auto* signIn = new design::HUDButton(QStringLiteral("Sign in"),
                                         buttonStyle(HUDButtonStyle::Kind::primary, 32),
                                         [this] { model_->signIn(); });
    items->addWidget(new design::QuendixMark(28), 0, Qt::AlignHCenter);
    items->addWidget(title, 0, Qt::AlignHCenter);
    items->addWidget(text, 0, Qt::AlignHCenter);
    items->addWidget(signIn, 0, Qt::AlignHCenter);
    design::hudSettingsRowFrame(invite, {28, 22, 24, 22});
    section->addRow(invite);
    stack->addWidget(section);
  } else {
    auto* section = new design::HUDSettingsSection(std::nullopt, std::nullopt);
    auto* account = new QWidget;
    auto* line = new QHBoxLayout(account);
    line->setSpacing(10);
    auto* avatar = new QLabel(qs(p.avatarInitial));
    avatar->setObjectName(QStringLiteral("Avatar"));
    avatar->setFixedSize(32, 32);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFont(design::designFont(13, Weight::semibold));
    avatar->setStyleSheet(QStringLiteral("color: white; border-radius: 16px; background: %1;")
                              .arg(design::toQColor(hud.primary).name()));
    line->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    if (p.email) {
      auto* email = new QLabel(qs(*p.email));
      email->setObjectName(QStringLiteral("Email"));
      email->setFont(design::designFont(13, Weight::semibold));
      texts->addWidget(email);
    } else {
      texts->addWidget(new design::DSSkeleton(180.0, 14, 4));
    }
    if (p.teamName) {
      auto* team = new design::HUDCaption(qs(*p.teamName), std::nullopt, 12, 16);
      texts->addWidget(team);
    }
    line->addLayout(texts);
    line->addStretch(1);
    design::hudSettingsRowFrame(account, {12, 12, 12, 12});
    section->addRow(account);

    if (p.showsWorkspaceRow) {
      auto options = p.workspaceOptions;
      auto* picker =
          new design::HUDSelect(QStringLiteral("Default workspace"), [this, options](int index) {
            if (index >= 0 && static_cast<std::size_t>(index) < options.size()) {
              model_->pickWorkspace(options[static_cast<std::size_t>(index)]);
            }
          });
      QStringList titles;
      std::optional<int> selected;
      for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i] == p.workspaceSelection) selected = static_cast<int>(i);
        titles << qs(p.workspaceOptionTitles[i]);
      }
      picker->setOptions(titles);
      picker->setCurrent(qs(p.workspaceSelectionTitle), selected);
      picker->setFixedWidth(220);
      picker->setEnabled(p.pickerEnabled);
      section->addRow(new design::HUDSettingsRow(
          {QStringLiteral("Default workspace"),
           QStringLiteral("The recorder still remembers the last one you used."), std::nullopt,
           QStringLiteral("The Quendix workspace your recordings upload to, so your team can find "
                          "them there. You can still pick another one in the launcher before you "
                          "record.")},
          new design::HUDWell(design::HUDIcon::users), picker));
    }
    if (p.errorBanner) {
      auto* banner = new design::HUDBanner({design::BannerKind::error,
                                            QStringLiteral("We couldn’t change the workspace."),
                                            qs(*p.errorBanner)});
      auto* holder = new QWidget;
      auto* holderLayout = new QVBoxLayout(holder);
      holderLayout->addWidget(banner);
      design::hudSettingsRowFrame(holder, {12, 12, 12, 12});
      section->addRow(holder);
    }
    stack->addWidget(section);

    auto* block = new QWidget;
    auto* blockLayout = column(block, 8);
    auto* switchAccount = new design::HUDButton(QStringLiteral("Switch account…"),
                                                buttonStyle(HUDButtonStyle::Kind::outline, 30),
                                                [this] { model_->switchAccount(); });
    switchAccount->setObjectName(QStringLiteral("SwitchAccount"));
    switchAccount->setEnabled(p.switchEnabled);
    auto* signOut = new design::HUDButton(QStringLiteral("Sign out"),
                                          buttonStyle(HUDButtonStyle::Kind::outline, 30),
                                          [this] { model_->signOut(); });
    signOut->setObjectName(QStringLiteral("SignOut"));
    signOut->setEnabled(p.signOutEnabled);
    blockLayout->addWidget(hstack({switchAccount, signOut}, 8), 0, Qt::AlignLeft);
    if (p.caption)
      blockLayout->addWidget(new design::HUDCaption(qs(*p.caption), std::nullopt, 12, 16));
    stack->addWidget(block);
  }
  layout_->addWidget(content_);
}

}  // namespace quendix::settings
