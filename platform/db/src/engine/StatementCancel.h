// Stopping running statements from a signal handler: each open connection registers how its
// engine stops a statement, and a cancel asks every registered one. The request stays until
// reset, and no statement starts while it stands.
#pragma once

namespace Db::Engine {

class TCancelTarget {
 public:
  // Stops what the connection is running, if anything; async-signal-safe.
  virtual void Cancel() noexcept = 0;

 protected:
  ~TCancelTarget() = default;
};

// A connection registers while it is open; past a fixed number of connections open at once the
// later ones cannot be cancelled (their statements run to their end).
void RegisterCancelTarget(TCancelTarget* Target) noexcept;
void UnregisterCancelTarget(TCancelTarget* Target) noexcept;

// Async-signal-safe: the request is kept, then every registered target is asked.
void CancelStatements() noexcept;
bool CancelRequested() noexcept;
void ResetCancel() noexcept;
// EDatabaseError while a cancel is requested, for a statement about to start.
void CheckNotCancelled();

}  // namespace Db::Engine
