#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quendix::test {

// While it lives, file permissions bind this thread even when the tests run
// as the superuser: it drops the capabilities that pass them (capabilities
// belong to a thread, so other threads keep theirs) and gives them back
// after. Without those capabilities to begin with, it changes nothing.
class FilePermissionsBind {
 public:
  FilePermissionsBind() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~FilePermissionsBind() {
    if (lowered_) ::syscall(SYS_capset, &header_, saved_);
  }
  FilePermissionsBind(const FilePermissionsBind&) = delete;
  FilePermissionsBind& operator=(const FilePermissionsBind&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
};

}  // namespace quendix::test
