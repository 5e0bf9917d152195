#pragma once

namespace quendix {

// The life of a writer. The raw values are the numbers that log lines and
// error texts print.
enum class AssetWriterStatus {
  unknown = 0,    // made, not yet writing
  writing = 1,    // startWriting succeeded; samples may be appended
  completed = 2,  // finishWriting completed: the file is whole
  failed = 3,     // an error stopped the writer; see `error()`
  cancelled = 4,  // cancelWriting ran; the file was removed
};

}  // namespace quendix
