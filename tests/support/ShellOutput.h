#pragma once

#include <string>

namespace quendix::test {

// What a shell command prints on its standard output (its errors dropped).
std::string shellOutput(const std::string& command);

}  // namespace quendix::test
