#pragma once

#include "platform/windows/fake/FakeWindowServer.h"

namespace quendix::test {

inline FakeWindowServer::Window fakeWindow(std::uint32_t number, pid_t pid, Rect bounds,
                                           std::optional<std::string> title = std::nullopt) {
  FakeWindowServer::Window w;
  w.number = number;
  w.pid = pid;
  w.bounds = bounds;
  w.title = std::move(title);
  return w;
}

inline FakeWindowServer::Application fakeApplication(pid_t pid, bool active = false) {
  FakeWindowServer::Application a;
  a.pid = pid;
  a.active = active;
  return a;
}

}  // namespace quendix::test
