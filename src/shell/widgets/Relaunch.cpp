#include "shell/widgets/Relaunch.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quendix {

bool startRelaunchHelper(const std::string& program, pid_t watched) {
  const std::string script = "while /bin/kill -0 " + std::to_string(watched) +
                             " 2>/dev/null; do /bin/sleep 0.2; done; exec \"$0\"";
  return QProcess::startDetached(QStringLiteral("/bin/sh"),
                                 {QStringLiteral("-c"), QString::fromStdString(script),
                                  QString::fromStdString(program)});
}

}  // namespace quendix
