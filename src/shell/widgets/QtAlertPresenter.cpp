#include "shell/widgets/QtAlertPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <memory>

namespace quendix {

namespace {

QMessageBox::Icon iconOf(AlertStyle style) {
  switch (style) {
    case AlertStyle::informational:
      return QMessageBox::Information;
    case AlertStyle::warning:
      return QMessageBox::Warning;
    case AlertStyle::critical:
      return QMessageBox::Critical;
  }
  return QMessageBox::Warning;
}

// Room for a title bar's buttons and margins beside its title.
constexpr int kTitleBarButtonsWidth = 160;

QWidget* widgetOf(AlertWindow window) {
  return static_cast<QWidget*>(const_cast<void*>(window));
}

}  // namespace

QtAlertPresenter::~QtAlertPresenter() {
  if (question_) question_->deleteLater();
}

QMessageBox* QtAlertPresenter::makeBox(const AlertRequest& request, QWidget* parent,
                                       std::vector<QAbstractButton*>& buttons) {
  auto* box = new QMessageBox(parent);
  box->setIcon(iconOf(request.style));
  box->setWindowTitle(QString::fromStdString(request.title));
  box->setText(QString::fromStdString(request.title));
  box->setInformativeText(QString::fromStdString(request.message));
  buttons.clear();
  for (std::size_t i = 0; i < request.buttons.size(); ++i) {
    // One role for all keeps the buttons in the order asked for; the
    // button box would otherwise reorder them by role and platform.
    QPushButton* button =
        box->addButton(QString::fromStdString(request.buttons[i]), QMessageBox::ActionRole);
    if (request.destructiveButton == static_cast<int>(i)) button->setProperty("destructive", true);
    buttons.push_back(button);
  }
  const auto valid = [&](int index) {
    return index >= 0 && index < static_cast<int>(buttons.size());
  };
  if (valid(request.defaultButton))
    box->setDefaultButton(static_cast<QPushButton*>(buttons[request.defaultButton]));
  if (request.cancelButton && valid(*request.cancelButton))
    box->setEscapeButton(buttons[*request.cancelButton]);
  else if (buttons.size() == 1)
    box->setEscapeButton(buttons.front());
  // Wide enough for the window manager's title bar to show the whole title
  // beside its buttons; the box otherwise sizes itself to its text alone.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
    const int width = QFontMetrics(QApplication::font()).horizontalAdvance(box->windowTitle()) +
                      kTitleBarButtonsWidth;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  return box;
}

int QtAlertPresenter::responseOf(const QMessageBox& box,
                                 const std::vector<QAbstractButton*>& buttons) {
  QAbstractButton* clicked = box.clickedButton();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i] == clicked) return kAlertFirstButtonResponse + static_cast<int>(i);
  return kAlertStoppedResponse;
}

void QtAlertPresenter::activate() {
  if (QWidget* window = QApplication::activeWindow()) {
    window->raise();
    window->activateWindow();
  }
}

int QtAlertPresenter::runModal(const AlertRequest& request) {
  std::vector<QAbstractButton*> buttons;
  std::unique_ptr<QMessageBox> box(makeBox(request, nullptr, buttons));
  box->setWindowModality(Qt::ApplicationModal);
  box->exec();
  return responseOf(*box, buttons);
}

bool QtAlertPresenter::isWindowVisible(AlertWindow window) const {
  const QWidget* widget = widgetOf(window);
  return widget != nullptr && widget->isVisible();
}

void QtAlertPresenter::beginSheet(const AlertRequest& request, AlertWindow window,
                                  Completion done) {
  std::vector<QAbstractButton*> buttons;
  QMessageBox* box = makeBox(request, widgetOf(window), buttons);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  QObject::connect(box, &QDialog::finished, box, [box, buttons, done = std::move(done)](int) {
    if (done) done(responseOf(*box, buttons));
  });
  box->open();
}

void QtAlertPresenter::showQuestion(const AlertRequest& request, Completion done) {
  std::vector<QAbstractButton*> buttons;
  QMessageBox* box = makeBox(request, nullptr, buttons);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // Any button closes the box; closing it otherwise chooses the cancel button.
  QObject::connect(box, &QDialog::finished, box, [box, buttons, done = std::move(done)](int) {
    done(responseOf(*box, buttons));
  });
  question_ = box;
  box->show();
  box->raise();
  box->activateWindow();
}

void QtAlertPresenter::raiseQuestion() {
  if (!question_) return;
  question_->raise();
  question_->activateWindow();
}

}  // namespace quendix
