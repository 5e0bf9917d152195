#pragma once

#include <chrono>

class QWidget;

namespace quendix::design {

// Eases a change of `surface` in: called just before the change, it lays a
// picture of what the surface showed over it and fades that out over
// `duration` (ease-out). The picture takes no input; a newer change ends an
// older fade. Nothing happens while the surface is hidden.
void crossFade(QWidget* surface, std::chrono::milliseconds duration);

// The picture still fading over `surface`, if any; for tests.
QWidget* crossFadeOverlay(const QWidget* surface);

}  // namespace quendix::design
