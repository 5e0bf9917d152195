#pragma once

namespace quendix {

// The kinds of samples a capture stream delivers.
enum class StreamOutputType { screen, audio };

}  // namespace quendix
