#include <QCoreApplication>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/widgets/SingleInstance.h"

// argv[1…]: the links. QUENDIX_TEST_LINK_FOLDER: the socket's folder.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  quendix::SingleInstance::Options options;
  if (const char* folder = std::getenv("QUENDIX_TEST_LINK_FOLDER")) options.folder = folder;
  options.answerTimeoutMs = 1000;
  quendix::SingleInstance instance(options);
  std::vector<std::string> urls(argv + 1, argv + argc);
  switch (instance.start(urls)) {
    case quendix::SingleInstance::Role::forwarded:
      return 0;
    case quendix::SingleInstance::Role::primary:
      return 3;
    case quendix::SingleInstance::Role::unavailable:
      return 2;
  }
  return 1;
}
