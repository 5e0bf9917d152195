// A process that keeps local copies for the crash tests, to be killed with
// SIGKILL at chosen or arbitrary moments. Protocol on standard output, one
// line per event; log lines go to standard error.
//
//   pending_upload_child first-write <root> <video>
//       writes entry "rec-1", stopping just before its manifest is renamed
//       into place: says "renaming" and waits for standard input to close.
//   pending_upload_child rewrite <root> <video>
//       writes entry "rec-1" whole, says "written", then rewrites its last
//       error, stopping just before that rename in the same way.
//   pending_upload_child loop <root> <video>
//       writes entries and rewrites their last errors for ever, saying
//       "step <n>" after each.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "foundation/DispatchSemaphore.h"
#include "foundation/Files.h"
#include "logging/Logger.h"
#include "logging/ScopedLogger.h"
#include "platform/files/fake/FakeInstanceRegistry.h"
#include "platform/files/linux/LinuxLocalFileSystem.h"
#include "upload/pending/PendingUploadStore.h"

namespace {

using quendix::PendingUploadStore;

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void waitForStdinToClose() {
  char byte = 0;
  while (::read(STDIN_FILENO, &byte, 1) > 0) {
  }
}

// Runs on the store's queue thread: stops the manifest's atomic write right
// before its rename.
void holdBeforeManifestRename() {
  quendix::files::testing::setBeforeRenameHook([](const std::filesystem::path& temp) {
    if (!temp.filename().string().starts_with(".manifest.json")) return;
    say("renaming");
    waitForStdinToClose();
  });
}

PendingUploadStore::EntryContent content(const std::string& id,
                                         const std::filesystem::path& video) {
  PendingUploadStore::EntryContent c;
  c.recordingId = id;
  c.teamId = "team-9";
  c.createdAt = std::chrono::system_clock::now();
  c.videoUrl = video;
  c.spokenAudioUrl = video;
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string mode = argv[1];
  const std::filesystem::path root = argv[2];
  const std::filesystem::path video = argv[3];

  quendix::Logger::Environment logEnvironment;
  logEnvironment.dataFolder = [] { return std::optional<std::filesystem::path>(); };
  logEnvironment.console = &std::cerr;
  quendix::Logger logger(logEnvironment);
  quendix::ScopedLogger scopedLogger(logger);

  PendingUploadStore store({.rootDirectory = [root] { return std::optional(root); },
                            .files = std::make_shared<quendix::LinuxLocalFileSystem>(),
                            .instances = std::make_shared<quendix::FakeInstanceRegistry>()});

  if (mode == "first-write") {
    store.queue().sync([&] {
      holdBeforeManifestRename();
      store.writeEntry(content("rec-1", video));
    });
    return 0;
  }
  if (mode == "rewrite") {
    store.queue().sync([&] { store.writeEntry(content("rec-1", video)); });
    say("written");
    // The hook is per thread: hold the queue while the hook's block and the
    // rewrite are queued, so that one worker runs them back to back.
    quendix::DispatchSemaphore queued;
    store.queue().async([&] { queued.wait(); });
    store.queue().async([] { holdBeforeManifestRename(); });
    store.setLastError("second attempt failed", "rec-1");
    queued.signal();
    store.waitForPendingWork();
    return 0;
  }
  if (mode == "loop") {
    for (int n = 0;; ++n) {
      const std::string id = "rec-" + std::to_string(n % 4);
      if (n % 2 == 0) {
        store.remove(id);
        store.queue().sync([&] { store.writeEntry(content(id, video)); });
      } else {
        store.setLastError("attempt " + std::to_string(n), id);
        store.waitForPendingWork();
      }
      say("step " + std::to_string(n));
    }
  }
  return 2;
}
