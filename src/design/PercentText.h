#pragma once

#include <string>

namespace quendix::design {

// `fraction` (0.42) as a whole percentage in the locale's own form: "42%",
// "42 %" in German, "%42" in Turkish; rounded half to even, and a
// fraction that is not a number reads 0. `locale` is an ICU or POSIX locale
// name ("en_GB", "de_DE.UTF-8"); an empty one is the process default. Any
// thread.
std::string percentText(double fraction, const std::string& locale);

}  // namespace quendix::design
