#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quendix::test {

// A helper program started for one test, with pipes on its standard input
// and output. Reading a line waits on the pipe, not on a clock. Destroying
// it kills the child if it still runs and reaps it.
class ChildProcess {
 public:
  explicit ChildProcess(std::vector<std::string> arguments) {
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::dup2(toChild[0], STDIN_FILENO);
      ::dup2(fromChild[1], STDOUT_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input_ = toChild[1];
    output_ = ::fdopen(fromChild[0], "r");
  }
  ~ChildProcess() {
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_) ::fclose(output_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line the child wrote, without its line feed; nothing at end of
  // output.
  std::optional<std::string> readLine() {
    char* line = nullptr;
    size_t capacity = 0;
    const ssize_t n = ::getline(&line, &capacity, output_);
    std::optional<std::string> out;
    if (n > 0) out = std::string(line, static_cast<std::size_t>(n - (line[n - 1] == '\n')));
    std::free(line);
    return out;
  }
  void writeLine(const std::string& text) {
    const std::string line = text + "\n";
    if (::write(input_, line.data(), line.size()) < 0) throw std::runtime_error("write failed");
  }
  // Closes the child's standard input (its cue to finish).
  void closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  // Kills the child with SIGKILL and waits until it is gone.
  void kill() {
    ::kill(pid_, SIGKILL);
    waitForExit();
  }
  int waitForExit() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
  bool reaped_ = false;
};

}  // namespace quendix::test
