// A stand-in for the program being updated, run from an install folder.
//
//   update-host-program                 prints "version <its VERSION file>"
//   update-host-program FEED KEY        checks FEED signed with KEY (hex),
//                                       installs a newer build and becomes
//                                       it; the relaunch has no arguments, so
//                                       it reports (given the first run's, it
//                                       would check again and say so)
#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/Files.h"
#include "foundation/MainLoop.h"
#include "platform/updates/UpdateTestClient.h"
#include "platform/updates/linux/LinuxUpdater.h"

using namespace quendix;

namespace {

std::string versionBesideMe() {
  const auto self = std::filesystem::canonical("/proc/self/exe");
  std::string text = files::readFile(self.parent_path() / "VERSION");
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string version = versionBesideMe();
  if (argc == 1) {
    std::printf("version %s\n", version.c_str());
    return 0;
  }
  if (argc != 3) return 2;
  MainLoop loop;
  test::UpdateTestClient client(argv[1]);
  client.installsAtOnce = true;
  LinuxUpdater* running = nullptr;
  LinuxUpdaterOptions options;
  options.publicKey = updatePublicKeyFromHex(argv[2]);
  // The quit decision is immediate here.
  options.requestQuit = [&] { running->applicationWillTerminate(); };
  UpdateHost host{version, version, "/proc/self/exe"};
  LinuxUpdater updater(host, client, client, options);
  running = &updater;
  try {
    updater.start();
  } catch (const UpdateError& e) {
    std::printf("unavailable %d %s\n", e.code(), e.errorDescription().c_str());
    return 1;
  }
  updater.checkForUpdates();
  loop.runUntil([&] { return client.aborted.has_value(); }, std::chrono::seconds(60));
  if (client.notFound) {
    std::printf("no update\n");
    return 0;
  }
  if (client.aborted)
    std::printf("failed %d %s\n", client.aborted->code(),
                client.aborted->errorDescription().c_str());
  return 1;
}
