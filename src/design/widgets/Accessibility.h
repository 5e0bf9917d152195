#pragma once

#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

namespace quendix::design {

// Gives a button of ours a spoken value and hint besides its name (a loading
// button's "Loading", a select's current title and "Opens a menu"), which
// Qt's own button interface does not carry. The button keeps the push-button
// role and its press action.
//
// Call `speaksValue` first thing in the button's constructor: Qt keeps the
// first interface it made for a widget.
void speaksValue(QAbstractButton* button);
void setSpokenValue(QAbstractButton* button, const QString& value);
void setSpokenHint(QAbstractButton* button, const QString& hint);
// Marks the button as the selected one (an icon button that is on) without
// making it checkable.
void setSpokenSelected(QAbstractButton* button, bool selected);

// Reads the label by its text as a heading (a window's title band, a pane's
// header). An interface Qt made for it before is dropped, so that the next
// one asked for is the heading.
void speaksAsHeading(QLabel* label);

// Leaves a decorative piece (a glyph, well, key cap, divider, focus ring,
// skeleton, an icon or a spinner inside a control) out of what assistive
// technology reads: nameless and neither visible nor showing to it, while
// the control around it carries the label. Call it first thing in the
// piece's constructor: Qt keeps the first interface it made for a widget.
void hideFromSpeech(QWidget* widget);

}  // namespace quendix::design
