// Protection of the host process against reads of a damaged file. A keyed file
// is read through a memory map: a file truncated after it was opened makes a
// read past its new end raise SIGBUS, and damaged page contents can lead LMDB
// to read outside the map or through wild pointers (SIGSEGV), or to fail one
// of its assertions. Every library call that reads a map runs inside a guard:
// a SIGBUS or SIGSEGV raised on the thread that runs the guarded call, while
// it runs, ends the call with the "damaged file" error instead of ending the
// process; so does a failed LMDB assertion (EscapeToGuard). Faults outside
// guarded calls, and on other threads, go to the handler that was installed
// before the library's (or to the default action). The library installs its
// handlers for SIGBUS and SIGSEGV once, at the first guarded call; a host that
// installs its own handlers later without passing faults on to ours turns the
// guard off.
//
// Guarded calls hold no locks of their own across the store's work except
// where noted (map growth guards itself under its locks), so that a jump out
// of a call leaves no lock held.
#pragma once

#include <csetjmp>

namespace rz::kv {

/// One guarded region of a thread. Public only so that Guarded() can be inline.
struct GuardFrame {
  sigjmp_buf jump;
  GuardFrame* previous = nullptr;
};

/// Installs the fault handlers (once per process).
void InstallFaultHandlers();
/// Unblocks SIGBUS and SIGSEGV on the calling thread (after a jump out of the
/// handler, which runs with them blocked).
void UnblockFaultSignals();
/// The innermost guard of the calling thread, and setting it.
GuardFrame* CurrentGuard();
void SetCurrentGuard(GuardFrame* frame);
/// Leaves the calling thread's innermost guarded call as if it had faulted;
/// returns only when the thread runs no guarded call. LMDB's assertion
/// callback uses it: a failed assertion on a damaged page ends the call with
/// the "damaged file" error instead of aborting the process.
void EscapeToGuard();
/// Number of faults turned into errors in this process.
int GuardedFaultCount();

/// Runs `body` (returning a library error number); a fault during it returns
/// `faultError` instead. Objects that `body` made on its stack are abandoned
/// without their destructors when a fault ends it: callers keep what must be
/// freed (transactions, cursors, strings filled from the map) outside `body`
/// and free it when a fault is reported.
template <typename Body>
[[nodiscard]] int Guarded(int faultError, Body&& body) {
  InstallFaultHandlers();
  // Read after a jump back: kept in memory, not in a register the jump restores.
  const volatile int fault = faultError;
  GuardFrame frame;
  frame.previous = CurrentGuard();
  // The signal mask is not saved (that would cost two system calls a call):
  // the way back from a fault unblocks the two signals itself.
  if (sigsetjmp(frame.jump, 0) != 0) {
    SetCurrentGuard(frame.previous);
    UnblockFaultSignals();
    return fault;
  }
  SetCurrentGuard(&frame);
  int result = body();
  SetCurrentGuard(frame.previous);
  return result;
}

}  // namespace rz::kv
