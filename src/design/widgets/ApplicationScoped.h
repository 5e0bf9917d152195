#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <typeinfo>

namespace quendix::design {

// The one T of the running QApplication, made on first use and destroyed
// with the application. For state that mirrors what Qt keeps once per
// application (its X connection, the stacking of its windows): it is as
// process-wide as Qt's own, and handing it to every window would only pass
// the application around. A new application starts it afresh.
//
// Main thread only. Precondition: a QCoreApplication exists.
template <typename T>
T& applicationScoped() {
  class Holder final : public QObject {
   public:
    using QObject::QObject;
    T value;
  };
  QCoreApplication* application = QCoreApplication::instance();
  const QString name = QString::fromLatin1(typeid(T).name());
  auto* holder =
      static_cast<Holder*>(application->findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
  if (!holder) {
    holder = new Holder(application);
    holder->setObjectName(name);
  }
  return holder->value;
}

}  // namespace quendix::design
