// Protection of the host process against reads of a damaged map. A keyed file
// is read through a memory map; a file truncated after it was opened makes a
// read past its new end raise SIGBUS, and damaged page contents can lead LMDB
// to read outside the map (SIGSEGV). Every library call that touches a map runs
// inside a guard: a fault whose address lies in or just past the map of the
// file the call works on, on the thread that runs the call, ends the call with
// the "damaged file" error instead of ending the process; so does a fault in the
// lowest 64 KB of the address space (LMDB following damaged node flags through a
// null pointer) during a guarded call. Any other fault goes
// to the handler that was installed before the library's (or to the default
// action). The library installs its handlers for SIGBUS and SIGSEGV once, at
// the first guarded call; a host that installs its own handlers later without
// chaining to ours turns the guard off.
#pragma once

#include <csetjmp>
#include <cstddef>

namespace rz::kv {

/// One guarded region of a thread. Public only so that Guarded() can be inline.
struct GuardFrame {
  sigjmp_buf jump;
  /// The guarded range is read at fault time, so that a map that moves while
  /// the call runs (growth) stays guarded: [*base, *base + *size + slack).
  void* const* base = nullptr;
  const std::size_t* size = nullptr;
  GuardFrame* previous = nullptr;
};

/// Bytes past the end of a map still taken as a read of the map: damaged
/// offsets inside a page reach at most this far.
inline constexpr std::size_t kGuardSlack = std::size_t{1} << 20;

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

/// Runs `body` (returning a library error number); a fault on the address range
/// [*base, *base + *size + kGuardSlack) during it returns `faultError` instead. Objects
/// that `body` made on its stack are abandoned without their destructors when a
/// fault ends it: callers keep what must be freed (transactions, cursors)
/// outside `body` and free it when a fault is reported.
template <typename Body>
[[nodiscard]] int Guarded(void* const* base, const std::size_t* size, int faultError, Body&& body) {
  InstallFaultHandlers();
  GuardFrame frame;
  frame.base = base;
  frame.size = size;
  frame.previous = CurrentGuard();
  // The signal mask is not saved (that would cost two system calls a call):
  // the way back from a fault unblocks the two signals itself.
  if (sigsetjmp(frame.jump, 0) != 0) {
    SetCurrentGuard(frame.previous);
    UnblockFaultSignals();
    return faultError;
  }
  SetCurrentGuard(&frame);
  int result = body();
  SetCurrentGuard(frame.previous);
  return result;
}

}  // namespace rz::kv
