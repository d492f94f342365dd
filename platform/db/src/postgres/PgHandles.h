// Owners of libpq's handles, so that a handle is released on every way out of a scope. A result
// lives on its own once received: it may outlive the session it came from.
#pragma once

#include <libpq-fe.h>

#include <memory>

namespace Db::Engine {

struct TPgFinish {
  void operator()(PGconn* Connection) const noexcept { PQfinish(Connection); }
};
struct TPgClear {
  void operator()(PGresult* Result) const noexcept { PQclear(Result); }
};
struct TPgFreeMem {
  void operator()(void* Memory) const noexcept { PQfreemem(Memory); }
};
struct TPgConninfoFree {
  void operator()(PQconninfoOption* Options) const noexcept { PQconninfoFree(Options); }
};

using TPgConn = std::unique_ptr<PGconn, TPgFinish>;
using TPgResult = std::unique_ptr<PGresult, TPgClear>;
// Memory libpq allocated for the caller (PQescapeIdentifier, PQunescapeBytea).
template <class T>
using TPgMemory = std::unique_ptr<T, TPgFreeMem>;
using TPgConninfo = std::unique_ptr<PQconninfoOption, TPgConninfoFree>;

// Takes and frees the results still to come of the command sent last, so the session is free.
inline void DiscardPgResults(PGconn* Connection) noexcept {
  while (TPgResult rest{PQgetResult(Connection)}) {
  }
}

}  // namespace Db::Engine
