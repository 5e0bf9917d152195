#pragma once

#include <QBoxLayout>
#include <QMargins>
#include <QWidget>

namespace quendix::launcher {

// `content` inside a transparent holder that adds `padding` around it (the
// views' paddings, which a box layout's spacing cannot give one item alone).
inline QWidget* padded(QWidget* content, QMargins padding, QWidget* parent,
                       Qt::Alignment align = {}) {
  auto* holder = new QWidget(parent);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(padding);
  layout->setSpacing(0);
  content->setParent(holder);
  layout->addWidget(content, 0, align);
  holder->setSizePolicy(content->sizePolicy());
  return holder;
}

// A 1 px divider laid over `host`'s top or bottom edge, across its width,
// above its content; it follows the host's size.
enum class DividerEdge { top, bottom };
QWidget* addEdgeDivider(QWidget* host, DividerEdge edge);

}  // namespace quendix::launcher
