#pragma once

#include <string_view>

#include "design/Path.h"

namespace quendix::design {

// Reads SVG path data (the `d` attribute's grammar) into `sink`: the commands
// M L H V C S Q A Z, upper case absolute, lower case relative, with implicit
// repetition. Never fails as a whole: it stops silently at the first thing it
// cannot read (an unsupported letter such as T, a missing or malformed
// number, a bad arc flag), and a command whose parameters are incomplete adds
// nothing. Arcs become one to four cubic curves. An arc whose numbers
// overflow becomes a straight line to its end.
//
// Pure and thread-safe; does no scaling and no caching. Returns whether the
// whole text was read.
bool parseSVGPath(std::string_view text, PathSink& sink);

// The same, into a new path.
Path parseSVGPath(std::string_view text);

}  // namespace quendix::design
