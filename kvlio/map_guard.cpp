// The fault handlers behind Guarded(): a fault inside the guarded address range
// of the faulting thread's innermost guard jumps back to that guard; any other
// fault is passed on to the handler installed before ours.
#include "kvlio/map_guard.h"

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace rz::kv {
namespace {

// Faults below this address count as reads through a null pointer.
constexpr std::uintptr_t kNullGuard = 65536;

thread_local GuardFrame* tGuard = nullptr;
std::atomic<int> gFaults{0};
struct sigaction gPreviousBus;
struct sigaction gPreviousSegv;

void PassOn(int sig, siginfo_t* info, void* context) {
  const struct sigaction& previous = sig == SIGBUS ? gPreviousBus : gPreviousSegv;
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) {
      previous.sa_sigaction(sig, info, context);
      return;
    }
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
    return;
  }
  // Default action: restore it and return; the faulting instruction runs again
  // and the signal ends the process as it would have without the library.
  signal(sig, SIG_DFL);
}

void OnFault(int sig, siginfo_t* info, void* context) {
  GuardFrame* frame = tGuard;
  const char* address = static_cast<const char*>(info->si_addr);
  // A frame without a known map base guards every address. Besides the map,
  // the lowest addresses are guarded: LMDB follows damaged node flags to
  // structures that a sound file does not have, through null pointers.
  const char* low = frame ? static_cast<const char*>(*frame->base) : nullptr;
  const bool inMap =
      low && address >= low && static_cast<std::size_t>(address - low) < *frame->size + kGuardSlack;
  const bool nearNull = reinterpret_cast<std::uintptr_t>(address) < kNullGuard;
  if (frame && (!low || inMap || nearNull)) {
    gFaults.fetch_add(1, std::memory_order_relaxed);
    siglongjmp(frame->jump, 1);
  }
  PassOn(sig, info, context);
}

}  // namespace

void InstallFaultHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = &OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &gPreviousBus);
    sigaction(SIGSEGV, &action, &gPreviousSegv);
  });
}

void UnblockFaultSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGBUS);
  sigaddset(&set, SIGSEGV);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void EscapeToGuard() {
  GuardFrame* frame = tGuard;
  if (!frame) return;
  gFaults.fetch_add(1, std::memory_order_relaxed);
  siglongjmp(frame->jump, 1);
}

GuardFrame* CurrentGuard() {
  return tGuard;
}

void SetCurrentGuard(GuardFrame* frame) {
  tGuard = frame;
}

int GuardedFaultCount() {
  return gFaults.load(std::memory_order_relaxed);
}

}  // namespace rz::kv
