#pragma once

namespace quendix::app {

struct ProgramUploads;

// The launch sweep of the program's temporary folders over its
// pending-upload store and service (`uploads`): a recording a killed session left behind becomes a
// kept upload, and one the service opened whose capture never began is
// cancelled there. The store stays joined to the sweeps for the process's
// life (the termination sweep keeps what it has no copy of).
//
// The launch step, once, before any recording can start; main thread. It
// waits for the sweep; the cancels run on a task of their own.
void recoverInterruptedRecordings(const ProgramUploads& uploads);

}  // namespace quendix::app
