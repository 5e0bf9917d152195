#pragma once

namespace quendix {

// What an output device plays into, as far as the system knows it (on
// Linux the sink's active port and form factor): nothing said, headphones
// or a headset, or loudspeakers.
enum class AudioOutputForm { unknown, headphones, speakers };

}  // namespace quendix
