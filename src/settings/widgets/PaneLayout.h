#pragma once

#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <initializer_list>
#include <string_view>

#include "design/HUDButtonStyle.h"
#include "design/Theme.h"

class QLayout;

// The small layout helpers the settings panes share.
namespace quendix::settings::panes {

using design::HUDButtonStyle;
using Weight = design::Theme::FontWeight;

QString qs(std::string_view text);
HUDButtonStyle buttonStyle(HUDButtonStyle::Kind kind, double height, double inset = 12);
// A vertical layout on `widget` without margins.
QVBoxLayout* column(QWidget* widget, int spacing);
// Lays widgets side by side, centred vertically; null ones are left out.
QWidget* hstack(std::initializer_list<QWidget*> items, int spacing);
// Hides and deletes, later, every widget the layout holds.
void clearLayout(QLayout* layout);

}  // namespace quendix::settings::panes
