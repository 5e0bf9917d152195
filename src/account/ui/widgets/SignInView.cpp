#include "account/ui/widgets/SignInView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "design/ToastCenter.h"
#include "design/panels/widgets/QtStandardWindow.h"
#include "design/widgets/AppIcon.h"
#include "design/widgets/Buttons.h"
#include "design/widgets/Cards.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Toasts.h"
#include "platform/appearance/AppearanceSource.h"
#include "shell/widgets/MenuBarToastPanel.h"
#include "shell/widgets/ShellHiddenShortcut.h"

namespace quendix {

namespace {

using design::Theme::ColorToken;
using design::Theme::FontWeight;

QLabel* text(const QString& content, double size, FontWeight weight, ColorToken token,
             QWidget* parent, double tracking = 0) {
  auto* label = new QLabel(content, parent);
  label->setFont(design::designFont(size, weight, tracking));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter);
  label->setTextFormat(Qt::PlainText);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, design::tokenColor(token, parent));
  label->setPalette(palette);
  return label;
}

}  // namespace

SignInView::SignInView(std::shared_ptr<SignInWindowModel> model, std::string webBase,
                       QWidget* parent)
    : QWidget(parent), model_(std::move(model)), webBase_(std::move(webBase)) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(32, 24, 32, 24);
  escape_ = new ShellHiddenShortcut(
      QKeySequence(Qt::Key_Escape), [this] { model_->escape(); }, this);
  return_ = new ShellHiddenShortcut(
      QKeySequence(Qt::Key_Return), [this] { pressDefault(); }, this);
  subscriptions_ = model_->observe([this] { rebuild(); });
  rebuild();
}

void SignInView::pressDefault() {
  if (state_.offersCopyFirst) {
    model_->flow().copyLink();
  } else if (state_.waiting) {
    model_->openBrowserAgain();
  } else {
    model_->signIn(false);
  }
}

void SignInView::rebuild() {
  state_ = model_->state();
  if (body_) body_->deleteLater();
  body_ = new QWidget(this);
  layout_->addWidget(body_);
  auto* stack = new QVBoxLayout(body_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(20);

  if (state_.banner) {
    design::DSBanner::Content banner;
    banner.kind = state_.banner->kind == SignInBanner::Kind::warning ? design::BannerKind::warning
                                                                     : design::BannerKind::error;
    banner.title = QString::fromStdString(state_.banner->title);
    if (state_.banner->dismissible) banner.onDismiss = [this] { model_->dismissNotice(); };
    stack->addWidget(new design::DSBanner(banner, body_));
  }

  auto* main = new QVBoxLayout();
  main->setSpacing(16);
  main->addStretch(1);
  using design::ButtonVariant;
  using design::DSButton;
  using Size = design::Theme::ControlSize;
  if (!state_.waiting) {
    const QIcon icon = QApplication::windowIcon();
    main->addWidget(new design::HUDAppIcon(icon.isNull() ? QImage() : icon.pixmap(96).toImage(),
                                           "Quendix", 48, 12, body_),
                    0, Qt::AlignHCenter);
    auto* title = text(kSignInTitle, 20, FontWeight::semibold, ColorToken::foreground, body_, -0.5);
    title->setAccessibleDescription(QStringLiteral("heading"));
    main->addWidget(title);
    main->addWidget(
        text("Quendix opens your browser so you can sign in. Then you’re ready to record.", 14,
             FontWeight::regular, ColorToken::mutedForeground, body_));
    main->addSpacing(8);
    main->addWidget(new DSButton(
        "Sign in with browser", {ButtonVariant::primary, Size::lg, true},
        [this] { model_->signIn(false); }, body_));
    auto* row = new QHBoxLayout();
    row->setSpacing(4);
    row->addStretch(1);
    row->addWidget(
        text("New to Quendix?", 13, FontWeight::regular, ColorToken::mutedForeground, body_));
    row->addWidget(new DSButton(
        "Create an account", {ButtonVariant::ghost, Size::sm, false},
        [this] { model_->signIn(true); }, body_));
    row->addStretch(1);
    main->addLayout(row);
  } else {
    auto* spinner = new design::DSSpinner(32, 3, body_);
    spinner->setAccessibleName("Waiting for the browser");
    auto* frame = new QHBoxLayout();
    frame->addWidget(spinner, 0, Qt::AlignCenter);
    auto* holder = new QWidget(body_);
    holder->setFixedHeight(48);
    holder->setLayout(frame);
    frame->setContentsMargins(0, 0, 0, 0);
    main->addWidget(holder);
    main->addWidget(text("Finish signing in in your browser", 16, FontWeight::semibold,
                         ColorToken::foreground, body_));
    auto* hint =
        text(QString::fromStdString(state_.waitingHint), 14, FontWeight::regular,
             state_.offersCopyFirst ? ColorToken::foreground : ColorToken::mutedForeground, body_);
    hint->setObjectName(QStringLiteral("signInWaitingHint"));
    main->addWidget(hint);
    if (state_.showsLongWaitCaption) {
      main->addWidget(
          text(kLongWaitCaption, 12, FontWeight::regular, ColorToken::mutedForeground, body_));
    }
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch(1);
    const auto copyLink = [this] { model_->flow().copyLink(); };
    if (state_.offersCopyFirst)
      row->addWidget(new DSButton("Copy sign-in link", {ButtonVariant::primary, Size::md, false},
                                  copyLink, body_));
    row->addWidget(new DSButton(
        "Open browser again",
        {state_.offersCopyFirst ? ButtonVariant::outline : ButtonVariant::primary, Size::md, false},
        [this] { model_->openBrowserAgain(); }, body_));
    row->addWidget(new DSButton(
        "Cancel", {ButtonVariant::outline, Size::md, false}, [this] { model_->cancel(); }, body_));
    row->addStretch(1);
    main->addSpacing(4);
    main->addLayout(row);
    if (!state_.offersCopyFirst)
      main->addWidget(new DSButton("Copy sign-in link", {ButtonVariant::ghost, Size::sm, false},
                                   copyLink, body_),
                      0, Qt::AlignHCenter);
  }
  main->addStretch(1);
  stack->addLayout(main, 1);
}

std::unique_ptr<SignInWindowController> makeQtSignInWindowController(
    QtSignInWindowProgram program) {
  // The window's close port reaches the controller, made just below.
  auto self = std::make_shared<SignInWindowController*>(nullptr);
  SignInWindowController::Dependencies deps;
  deps.makeWindow = [program = std::move(program), self] {
    auto model = std::make_shared<SignInWindowModel>(program.flow, program.auth, program.isOnline,
                                                     SignInWindowModel::Ports{[self] {
                                                       if (*self) (*self)->closeWindow();
                                                     }},
                                                     program.webBase);
    // Made once with the window and kept with it for the process.
    auto* center = new design::ToastCenter(program.announcer, 3);
    const auto displayOptions = program.displayOptions.get();
    auto window = design::makeStandardWindow(
        design::DSStandardWindow::options(design::DSStandardWindow::Kind::signIn),
        [&] {
          auto* content = new QWidget();
          auto* fill = new QVBoxLayout(content);
          fill->setContentsMargins(0, 0, 0, 0);
          fill->addWidget(new SignInView(model, program.webBase, content));
          auto* stack = new design::ToastStack(*center, content);
          stack->setReduceMotion(displayOptions->reduceMotion());
          stack->raise();
          return content;
        },
        program.appearance.get(), &program.defaults, nullptr);
    QWidget* widget = design::standardWindowWidget(*window);
    widget->setObjectName(QStringLiteral("quendix-signin"));
    program.toasts.registerWindow(widget, *center);
    return window;
  };
  auto controller = std::make_unique<SignInWindowController>(std::move(deps));
  *self = controller.get();
  return controller;
}

}  // namespace quendix
