#pragma once

namespace quendix::app {

// The launch sweep of the temporary folders over the program's
// pending-upload store: a recording a killed session left behind becomes a
// kept upload, and one the service opened whose capture never began is
// cancelled there. The store stays joined to the sweeps for the process's
// life (the termination sweep keeps what it has no copy of).
//
// The launch step, once, before any recording can start; main thread. It
// waits for the sweep; the cancels run on a task of their own.
void recoverInterruptedRecordings();

}  // namespace quendix::app
