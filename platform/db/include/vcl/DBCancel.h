// The DBCancel unit: stopping the statements that are running, from a signal handler, a console
// control handler or another thread. Every engine honours it: PostgreSQL sends the server a
// cancel request for the session's running statement, SQLite interrupts it. A statement that
// stops raises EDatabaseError as any failed statement does (inside a transaction, SQLite rolls
// the transaction back itself); one that was done, or nearly, ends as it would have. The
// engine's answer says which.
//
//   void OnInterrupt(int) { Dbcancel::CancelStatements(); }  // installed with sigaction
//   try { q.ExecSQL(); } catch (const EDatabaseError&) { if (GetCancelRequested()) ...; }
#pragma once

#include "vcl/Export.h"

namespace Dbcancel {

// Async-signal-safe. Asks every open connection to stop the statement it is running, and keeps
// the request: until ResetCancel no statement starts (each raises EDatabaseError). A
// transaction's COMMIT or ROLLBACK that the caller runs itself is not stopped.
VCLDB_API void CancelStatements() noexcept;
VCLDB_API bool GetCancelRequested() noexcept;
// Lets statements start again, for a caller that goes on after a cancel.
VCLDB_API void ResetCancel() noexcept;

}  // namespace Dbcancel

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace Dbcancel;
#endif
