// The registry of connections a cancel reaches, in lock-free slots a signal handler can read.
#include "StatementCancel.h"

#include <atomic>
#include <cerrno>
#include <thread>

#include "vcl/Db.h"

namespace Db::Engine {

namespace {

constexpr int kSlots = 64;

std::atomic<TCancelTarget*> gTargets[kSlots];
std::atomic<bool> gRequested{false};
// Cancels under way: a target is not let go while one may still be using it (a console control
// handler runs on a thread of its own).
std::atomic<int> gCancelling{0};

static_assert(std::atomic<TCancelTarget*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void RegisterCancelTarget(TCancelTarget* Target) noexcept {
  for (std::atomic<TCancelTarget*>& slot : gTargets) {
    TCancelTarget* empty = nullptr;
    if (slot.compare_exchange_strong(empty, Target)) return;
  }
}

void UnregisterCancelTarget(TCancelTarget* Target) noexcept {
  for (std::atomic<TCancelTarget*>& slot : gTargets) {
    TCancelTarget* expected = Target;
    if (slot.compare_exchange_strong(expected, nullptr)) break;
  }
  // A signal handler on this thread has finished before this runs on; another thread's cancel
  // is waited for.
  while (gCancelling.load() != 0) std::this_thread::yield();
}

void CancelStatements() noexcept {
  const int saved = errno;  // a signal handler leaves errno as it found it
  ++gCancelling;
  gRequested.store(true);
  for (std::atomic<TCancelTarget*>& slot : gTargets)
    if (TCancelTarget* target = slot.load()) target->Cancel();
  --gCancelling;
  errno = saved;
}

bool CancelRequested() noexcept {
  return gRequested.load();
}

void ResetCancel() noexcept {
  gRequested.store(false);
}

void CheckNotCancelled() {
  if (gRequested.load()) DatabaseError("The statement was cancelled before it started");
}

}  // namespace Db::Engine
