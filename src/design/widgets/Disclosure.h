#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "design/SegmentedControl.h"

class QVariantAnimation;
class QVBoxLayout;

namespace quendix::design {

class FocusRing;

// A header (a chevron and the title, in the link colour) that shows or hides
// content under it, indented 18. A click on the header hands the negation of
// the shown state to `onToggle` and turns the chevron over 0.15 s (at once
// under Reduce Motion), the content fading in or out with it;
// `setExpanded` shows a state set elsewhere at once.
// The content is built by `makeContent` each time it is shown, and dropped
// when hidden. The header is spoken by its title.
class HUDDisclosure final : public QWidget {
 public:
  HUDDisclosure(const QString& title, bool expanded, std::function<QWidget*()> makeContent,
                std::function<void(bool)> onToggle, QWidget* parent = nullptr);

  void setExpanded(bool expanded);
  bool isExpanded() const { return expanded_; }
  void setReduceMotion(bool on) { reduceMotion_ = on; }
  QAbstractButton* header() const;
  QWidget* content() const { return content_; }
  // Content still fading out after a collapse, if any.
  QWidget* leavingContent() const { return leaving_; }
  // The chevron's turn drawn now (radians, clockwise), and the running turn
  // (which also fades the content in or out).
  double chevronAngle() const { return angle_; }
  const QVariantAnimation* turn() const { return turn_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  class Header;
  void present(bool expanded, bool animated);
  // Ends a running turn at its end state.
  void finishTurn();
  void dropLeaving();

  bool expanded_;
  bool reduceMotion_ = false;
  double angle_ = 0;
  std::function<QWidget*()> makeContent_;
  std::function<void(bool)> onToggle_;
  Header* header_;
  QVBoxLayout* layout_;
  QPointer<QWidget> holder_;  // the content with its inset
  QPointer<QWidget> content_;
  QPointer<QWidget> leaving_;  // content fading out
  QVariantAnimation* turn_ = nullptr;
};

}  // namespace quendix::design
