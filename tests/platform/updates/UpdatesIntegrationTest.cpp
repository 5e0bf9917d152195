#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Files.h"
#include "foundation/Json.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "local_service/LocalService.h"
#include "platform/updates/UpdateError.h"
#include "platform/updates/UpdateTestClient.h"
#include "platform/updates/linux/LinuxUpdater.h"
#include "platform/updates/linux/UpdateVerification.h"
#include "shell/AppUpdater.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

namespace fs = std::filesystem;

// An Ed25519 key pair made for one test.
class SigningKey {
 public:
  SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {}

  UpdatePublicKey publicKey() const {
    UpdatePublicKey raw{};
    std::size_t length = raw.size();
    EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &length);
    return raw;
  }
  std::string hex() const {
    std::string out;
    char two[3];
    for (const auto b : publicKey()) {
      std::snprintf(two, sizeof two, "%02x", b);
      out += two;
    }
    return out;
  }
  std::string sign(const std::string& message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    return signature;
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

struct Entry {
  enum class Type { file, folder, symlink, hardlink } type = Type::file;
  std::string path;
  std::string contents;  // a file's bytes, a link's target
  int mode = 0644;
};

// A gzip-compressed tar archive of the entries, as bytes.
std::string tarball(const std::vector<Entry>& entries) {
  std::vector<char> buffer(64 << 20);
  std::size_t used = 0;
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
    switch (e.type) {
      case Entry::Type::file:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.contents.size()));
        break;
      case Entry::Type::folder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case Entry::Type::symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.contents.c_str());
        break;
      case Entry::Type::hardlink:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.contents.c_str());
        break;
    }
    archive_write_header(a, entry);
    if (e.type == Entry::Type::file) archive_write_data(a, e.contents.data(), e.contents.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

// A relative path of PATH_MAX bytes and more, each name within NAME_MAX.
std::string longPath() {
  std::string path;
  while (path.size() < PATH_MAX) path += std::string(200, 'd') + "/";
  return path + "file";
}

// An uncompressed tar holding only the header of a file of `size` bytes
// (its contents cut off), in the base-256 size form of large entries.
std::string tarHeaderOnly(const std::string& name, std::uint64_t size) {
  std::string header(512, '\0');
  header.replace(0, name.size(), name);
  header.replace(100, 7, "0000644");
  header.replace(108, 7, "0000000");
  header.replace(116, 7, "0000000");
  header[124] = static_cast<char>(0x80);
  for (int i = 0; i < 8; ++i) header[135 - i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  header.replace(136, 11, "00000000000");
  header[156] = '0';
  header.replace(257, 6, std::string("ustar\0", 6));
  header.replace(263, 2, "00");
  header.replace(148, 8, "        ");
  unsigned sum = 0;
  for (const char c : header) sum += static_cast<unsigned char>(c);
  char checksum[8];
  std::snprintf(checksum, sizeof checksum, "%06o", sum);
  header.replace(148, 7, std::string(checksum, 7));
  return header;
}

std::string sha256Of(const std::string& bytes, const fs::path& scratch) {
  const fs::path file = scratch / "sha-input";
  std::ofstream(file, std::ios::binary) << bytes;
  return sha256OfFile(file);
}

class UpdatesIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.start();
    fs::create_directories(root / "versions" / "1.0");
    std::ofstream(root / "versions" / "1.0" / "quendix") << "the running program";
    std::ofstream(root / "versions" / "1.0" / "VERSION") << "1.0\n";
    fs::create_symlink("versions/1.0", root / "current");
    fs::create_directories(scratch / "service" / "updates");
  }

  std::string updatesBase() const { return service.baseURL() + "/updates/"; }

  // Publishes a feed offering `items` (each {"version", ...}; an archive
  // item gets the archive's url, length and checksum unless it has them),
  // signed with `signer`, and the archive as served (`served`, default the
  // archive itself).
  void publish(json::Json items, const std::string& archive, const SigningKey& signer,
               std::optional<std::string> served = std::nullopt) {
    for (auto& item : items) {
      if (item.value("informationOnly", false)) continue;
      if (!item.contains("url")) item["url"] = updatesBase() + "app.tar.gz";
      if (!item.contains("length")) item["length"] = archive.size();
      if (!item.contains("sha256")) item["sha256"] = sha256Of(archive, scratch.path());
    }
    const std::string feed = json::Json{{"items", items}}.dump();
    const fs::path dir = scratch / "service" / "updates";
    std::ofstream(dir / "feed.json", std::ios::binary) << feed;
    std::ofstream(dir / "feed.json.sig", std::ios::binary) << json::base64Encode(signer.sign(feed));
    std::ofstream(dir / "app.tar.gz", std::ios::binary) << served.value_or(archive);
  }

  static std::string newBuild(const std::string& version = "2.0") {
    return tarball({{Entry::Type::file, "quendix", "the new program", 0755},
                    {Entry::Type::file, "VERSION", version + "\n"}});
  }

  // An updater over the Linux framework with the test's key.
  std::unique_ptr<AppUpdater> makeAppUpdater(std::string feed) {
    AppUpdaterPorts ports;
    ports.defaults = defaults.get();
    ports.shortVersion = "1.0";
    ports.buildNumber = "1.0";
    ports.feedURL = std::move(feed);
    ports.host = {"1.0", "1.0", root / "versions" / "1.0" / "quendix"};
    ports.makeUpdater = [this](const UpdateHost& host, UpdateUserDriver& driver,
                               UpdaterDelegate& delegate) {
      LinuxUpdaterOptions options;
      options.publicKey = key.publicKey();
      options.downloadFolder = scratch / "downloads";
      options.maxUnpackedBytes = kMaxUnpacked;
      return std::make_unique<LinuxUpdater>(host, driver, delegate, options);
    };
    ports.isBusy = [](bool) { return false; };
    ports.secondsSinceLastInput = [] { return 600.0; };
    return std::make_unique<AppUpdater>(std::move(ports));
  }

  std::vector<std::string> versionFolders() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root / "versions"))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static constexpr std::uint64_t kMaxUnpacked = 8 << 20;
  test::ScratchFolder scratch;
  fs::path root = scratch / "install";
  local_service::LocalService service{{.dataDir = scratch / "service", .requireAuth = false}};
  SigningKey key;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  MainLoop loop;
};

TEST_F(UpdatesIntegrationTest, ANewerSignedBuildUnpacksIntoANewVersionFolderAndSwitchesOnQuit) {
  // Links that stay inside the new folder are fine.
  publish(json::Json::array({{{"version", "2.0"}}, {{"version", "1.5"}}}),
          tarball({{Entry::Type::file, "quendix", "the new program", 0755},
                   {Entry::Type::file, "VERSION", "2.0\n"},
                   {Entry::Type::folder, "lib", "", 0755},
                   {Entry::Type::file, "lib/data", "data", 04755},
                   {Entry::Type::symlink, "lib/link", "data"},
                   {Entry::Type::hardlink, "copy", "lib/data"}}),
          key);
  auto updater = makeAppUpdater(updatesBase() + "feed.json?channel=stable");
  updater->start();
  ASSERT_TRUE(
      loop.runUntil([&] { return updater->hasPendingInstall(); }, std::chrono::seconds(30)));
  EXPECT_TRUE(updater->isUpdateRequired.value());
  EXPECT_EQ(updater->status.value().kind, AppUpdateStatus::Kind::waitingForIdle);
  EXPECT_EQ(versionFolders(), (std::vector<std::string>{"1.0", "2.0"}));
  const fs::path unpacked = root / "versions" / "2.0";
  EXPECT_EQ(files::readFile(unpacked / "quendix"), "the new program");
  EXPECT_EQ(files::readFile(unpacked / "lib" / "link"), "data");
  EXPECT_EQ(files::readFile(unpacked / "copy"), "data");
  EXPECT_EQ(fs::status(unpacked / "lib" / "data").permissions(), fs::perms(0755))
      << "no set-id bits";
  EXPECT_EQ(fs::read_symlink(root / "current"), "versions/1.0") << "nothing switched before quit";

  const auto requests = service.state().requests.all();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().target, "/updates/feed.json?channel=stable&version=1.0");

  updater->applicationWillTerminate();
  EXPECT_EQ(fs::read_symlink(root / "current"), "versions/2.0");
  EXPECT_FALSE(fs::exists(scratch / "downloads" / "2.0.archive"));
}

// A program switched to 1.1 but still running as 1.0 (its relaunch failed)
// needs both; older versions and an unpack cut short by a crash go.
TEST_F(UpdatesIntegrationTest, AStartRemovesTheVersionsNeitherRunningNorCurrent) {
  for (const char* old : {"0.8", "0.9", ".2.0.partial-x1y2z3"}) {
    fs::create_directories(root / "versions" / old / "lib");
    std::ofstream(root / "versions" / old / "lib" / "data") << old;
  }
  fs::create_directories(root / "versions" / "1.1");
  fs::remove(root / "current");
  fs::create_symlink("versions/1.1", root / "current");
  std::ofstream(root / "versions" / "notes.txt") << "not a version";
  // Downloads a killed run left behind.
  fs::create_directories(scratch / "downloads");
  for (const char* abandoned : {"1.1.archive", "2.0.archive"})
    std::ofstream(scratch / "downloads" / abandoned) << "half an archive";
  std::ofstream(scratch / "downloads" / "notes.txt") << "not a download";
  publish(json::Json::array({{{"version", "1.0"}}}), newBuild("1.0"), key);

  auto updater = makeAppUpdater(updatesBase() + "feed.json");
  updater->start();
  const std::vector<std::string> kept{"1.0", "1.1", "notes.txt"};
  EXPECT_TRUE(loop.runUntil([&] { return versionFolders() == kept; }, std::chrono::seconds(30)))
      << testing::PrintToString(versionFolders());
  EXPECT_TRUE(loop.runUntil([&] { return !fs::exists(scratch / "downloads" / "2.0.archive"); },
                            std::chrono::seconds(30)));
  EXPECT_FALSE(fs::exists(scratch / "downloads" / "1.1.archive"));
  EXPECT_TRUE(fs::exists(scratch / "downloads" / "notes.txt"));
}

TEST_F(UpdatesIntegrationTest, OnlyEqualOrLowerVersionsMeanNoUpdate) {
  for (const auto& offered : {json::Json::array({{{"version", "1.0"}}}),
                              json::Json::array({{{"version", "0.9"}}, {{"version", "1.0"}}})}) {
    SCOPED_TRACE(offered.dump());
    defaults->set(AppUpdater::kRequiredForBuildKey, "1.0");
    publish(offered, newBuild("1.0"), key);
    auto updater = makeAppUpdater(updatesBase() + "feed.json");
    updater->start();
    // The background check of the start comes first; then one the user asks for.
    ASSERT_TRUE(loop.runUntil([&] { return updater->updater()->canCheckForUpdates(); },
                              std::chrono::seconds(30)));
    updater->checkNow();
    ASSERT_TRUE(loop.runUntil(
        [&] { return updater->status.value().kind == AppUpdateStatus::Kind::upToDate; },
        std::chrono::seconds(30)));
    EXPECT_FALSE(updater->isUpdateRequired.value());
    EXPECT_TRUE(updater->allowsRecording());
    EXPECT_EQ(versionFolders(), (std::vector<std::string>{"1.0"}));
  }
}

TEST_F(UpdatesIntegrationTest, RefusesWhatDoesNotCheckOutAndSwitchesNothing) {
  const SigningKey stranger;
  const std::string good = newBuild();
  std::string tampered = good;
  tampered[tampered.size() / 2] ^= 0x5A;
  struct Case {
    const char* name;
    std::string archive;
    const SigningKey* signer;
    std::optional<std::string> served;
    std::string feed;  // empty: the service's feed
    bool found;        // the feed was trusted, so the build is marked
  };
  const Case cases[] = {
      {"signed with another key", good, &stranger, {}, {}, false},
      {"tampered archive", good, &key, tampered, {}, true},
      {"truncated download", good, &key, good.substr(0, good.size() / 2), {}, true},
      {"unpacked version differs", newBuild("2.1"), &key, {}, {}, true},
      {"entry with ..",
       tarball({{Entry::Type::file, "VERSION", "2.0"}, {Entry::Type::file, "../escaped", "x"}}),
       &key,
       {},
       {},
       true},
      {"absolute entry",
       tarball({{Entry::Type::file, "VERSION", "2.0"},
                {Entry::Type::file, (scratch / "absolute").string(), "x"}}),
       &key,
       {},
       {},
       true},
      {"link out",
       tarball({{Entry::Type::file, "VERSION", "2.0"}, {Entry::Type::symlink, "lib", "../../.."}}),
       &key,
       {},
       {},
       true},
      {"absolute link",
       tarball({{Entry::Type::file, "VERSION", "2.0"}, {Entry::Type::symlink, "etc", "/etc"}}),
       &key,
       {},
       {},
       true},
      {"hard link out",
       tarball({{Entry::Type::file, "VERSION", "2.0"},
                {Entry::Type::hardlink, "passwd", "../../../etc/passwd"}}),
       &key,
       {},
       {},
       true},
      {"plain http off loopback", good, &key, {}, "http://192.0.2.1/updates/feed.json", false},
      // A small archive of zeros that would unpack past the limit.
      {"unpacks past the limit",
       tarball({{Entry::Type::file, "VERSION", "2.0"},
                {Entry::Type::file, "blank", std::string(kMaxUnpacked / 2, '\0')},
                {Entry::Type::file, "blank2", std::string(kMaxUnpacked / 2 + 1, '\0')}}),
       &key,
       {},
       {},
       true},
      {"path longer than the file system takes",
       tarball({{Entry::Type::file, "VERSION", "2.0"}, {Entry::Type::file, longPath(), "x"}}),
       &key,
       {},
       {},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    publish(json::Json::array({{{"version", "2.0"}}}), c.archive, *c.signer, c.served);
    defaults = UserDefaults::inMemory();
    auto updater = makeAppUpdater(c.feed.empty() ? updatesBase() + "feed.json" : c.feed);
    updater->start();
    updater->checkNow();
    ASSERT_TRUE(
        loop.runUntil([&] { return updater->status.value().kind == AppUpdateStatus::Kind::failed; },
                      std::chrono::seconds(30)));
    EXPECT_FALSE(updater->hasPendingInstall());
    EXPECT_EQ(updater->isUpdateRequired.value(), c.found);
    updater->applicationWillTerminate();
    EXPECT_EQ(fs::read_symlink(root / "current"), "versions/1.0");
    EXPECT_EQ(versionFolders(), (std::vector<std::string>{"1.0"}));
    EXPECT_FALSE(fs::exists(scratch / "escaped"));
    EXPECT_FALSE(fs::exists(scratch / "absolute"));
  }
}

// Held before any of it is written: the file's contents are not even there.
TEST_F(UpdatesIntegrationTest, AnUnpackLargerThanTheFreeSpaceIsRefusedUpFront) {
  struct statvfs info {};
  ASSERT_EQ(::statvfs(root.c_str(), &info), 0);
  const std::uint64_t freeBytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  const fs::path archive = scratch / "huge.tar";
  std::ofstream(archive, std::ios::binary) << tarHeaderOnly("blank", freeBytes + (1ull << 30));
  const InstallLayout layout = installLayoutOf(root / "versions" / "1.0" / "quendix");
  try {
    unpackUpdate(layout, archive, "2.0", UINT64_MAX);
    ADD_FAILURE() << "unpacked";
  } catch (const UpdateError& e) {
    EXPECT_NE(std::string(e.what()).find("not enough free space"), std::string::npos) << e.what();
  }
  EXPECT_EQ(versionFolders(), (std::vector<std::string>{"1.0"}));
}

TEST_F(UpdatesIntegrationTest,
       AReadOnlyInstallFolderLeavesTheUpdaterUnavailableAndRecordingAllowed) {
  defaults->set(AppUpdater::kRequiredForBuildKey, "1.0");
  fs::permissions(root, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  auto updater = makeAppUpdater(updatesBase() + "feed.json");
  updater->start();
  EXPECT_EQ(updater->status.value().kind, AppUpdateStatus::Kind::unavailable);
  EXPECT_TRUE(updater->allowsRecording());
  fs::permissions(root, fs::perms::owner_write, fs::perm_options::add);

  // A program outside any install folder (a build tree) is the same.
  auto layoutless = makeAppUpdater(updatesBase() + "feed.json");
  fs::remove(root / "current");
  layoutless->start();
  EXPECT_EQ(layoutless->status.value().kind, AppUpdateStatus::Kind::unavailable);
}

TEST_F(UpdatesIntegrationTest, TheRelaunchIsTheNewVersionStartedWithoutTheFirstLaunchsArguments) {
  const fs::path program = UPDATE_HOST_PROGRAM;
  fs::copy_file(program, root / "versions" / "1.0" / "update-host-program");
  const std::string binary = files::readFile(program);
  publish(json::Json::array({{{"version", "2.0"}}}),
          tarball({{Entry::Type::file, "update-host-program", binary, 0755},
                   {Entry::Type::file, "VERSION", "2.0\n"}}),
          key);
  const std::string command = (root / "current" / "update-host-program").string() + " '" +
                              updatesBase() + "feed.json' " + key.hex() + " 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "version 2.0\n");
  EXPECT_EQ(fs::read_symlink(root / "current"), "versions/2.0");
}

}  // namespace
}  // namespace quendix
