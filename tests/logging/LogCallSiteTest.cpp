// The file and function part of a line, as `Logger::info("...")` captures it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logging/LogCallSite.h"
#include "logging/Logger.h"
#include "logging/LoggerFixture.h"
#include "logging/ScopedLogger.h"

namespace quendix {
namespace {

TEST(LogCallSiteTest, ReducesCompilerSignaturesToTheFunctionsOwnName) {
  struct Case {
    std::string signature;
    std::string name;
  };
  // As g++ spells them in std::source_location::function_name().
  const std::vector<Case> cases = {
      {"void quendix::RecordingManager::startRecording(int, const std::string&) const",
       "startRecording"},
      {"quendix::Foo::Foo()", "Foo"},
      {"quendix::Foo::~Foo()", "~Foo"},
      {"static std::vector<int> quendix::Foo::st(std::function<void(int)>)", "st"},
      {"void quendix::free1(void (*)(int))", "free1"},
      {"T quendix::Foo::tm(T) [with T = int]", "tm"},
      {"void quendix::Tpl<T>::m() [with T = std::vector<int>]", "m"},
      {"quendix::Foo::bar(int, const std::string&) const::<lambda(int)>", "bar"},
      {"quendix::Foo::bar() const::<lambda()>::<lambda()>", "bar"},
      {"main()::<lambda()>", "main"},
      {"bool quendix::Foo::operator==(const quendix::Foo&) const", "operator=="},
      {"bool quendix::Foo::operator<(const quendix::Foo&) const", "operator<"},
      {"void quendix::Foo::operator()()", "operator()"},
      {"quendix::Foo::operator bool() const", "operator bool"},
      {"void quendix::Foo::operatorName()", "operatorName"},
      {"int main()", "main"},
      {"", ""},
      {"not a signature", "not a signature"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogCallSite::functionOwnName(c.signature), c.name) << c.signature;
  }
}

// Real call sites, so the test follows whatever this compiler spells.
struct Recorder {
  Recorder() { Logger::info("ctor"); }
  void stopCapture() const {
    Logger::info("member");
    [] { Logger::info("lambda"); }();
  }
  static void prepare() { Logger::warning("static"); }
  template <typename T>
  void handle(T) {
    Logger::debug("template");
  }
  bool operator==(const Recorder&) const {
    Logger::error("operator");
    return true;
  }
};

void finishUpload() {
  Logger::success("free");
}

class LogCallSiteLoggingTest : public test::LoggerFixture {};

TEST_F(LogCallSiteLoggingTest, LinesNameTheCallingFileAndFunction) {
  Logger& log = newLogger();
  ScopedLogger scoped(log);
  Recorder recorder;
  recorder.stopCapture();
  Recorder::prepare();
  recorder.handle(3);
  (void)(recorder == recorder);
  finishUpload();
  const std::string file = "[LogCallSiteTest.cpp:";
  EXPECT_EQ(consoleText(), "\xE2\x84\xB9\xEF\xB8\x8F INFO " + file + "Recorder] - ctor\n" +
                               "\xE2\x84\xB9\xEF\xB8\x8F INFO " + file + "stopCapture] - member\n" +
                               "\xE2\x84\xB9\xEF\xB8\x8F INFO " + file + "stopCapture] - lambda\n" +
                               "\xE2\x9A\xA0\xEF\xB8\x8F WARNING " + file + "prepare] - static\n" +
                               "\xF0\x9F\x94\x8D DEBUG " + file + "handle] - template\n" +
                               "\xE2\x9D\x8C ERROR " + file + "operator==] - operator\n" +
                               "\xE2\x9C\x85 SUCCESS " + file + "finishUpload] - free\n");
}

}  // namespace
}  // namespace quendix
