// The fault handlers behind Guarded(): a fault on a thread inside a guarded
// call jumps back to its innermost guard; any other fault is passed on to the
// handler installed before ours.
#include "kvlio/map_guard.h"

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace rz::kv {
namespace {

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
  if (frame) {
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
