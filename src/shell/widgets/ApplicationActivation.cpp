#include "shell/widgets/ApplicationActivation.h"

#include <QGuiApplication>

namespace quendix {

Subscription observeApplicationActivation(std::function<void()> handler) {
  auto connection = QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qGuiApp,
                                     [handler = std::move(handler)](Qt::ApplicationState state) {
                                       if (state == Qt::ApplicationActive) handler();
                                     });
  return Subscription([connection] { QObject::disconnect(connection); });
}

}  // namespace quendix
