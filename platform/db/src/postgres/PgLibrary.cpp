// libpq, loaded when the first PostgreSQL name is used instead of with the library: a program on
// SQLite alone then never loads it and the many libraries it needs. The libpq functions the
// engine calls are defined here, inside the library, each calling libpq's own by its address.
// Windows links libpq as usual.
#if !defined(_WIN32)
#include <dlfcn.h>
#include <libpq-fe.h>

#include <atomic>
#include <string>

#include "vcl/Db.h"

// Every libpq function the engine calls: its result, name, parameters and arguments (one the
// engine starts to call is added here, or the library does not link).
#define VCLDB_LIBPQ_FUNCTIONS(X)                                                                   \
  X(PGresult*, PQdescribePrepared, (PGconn * conn, const char* stmt), (conn, stmt))                \
  X(PGresult*, PQexecParams,                                                                       \
    (PGconn * conn, const char* command, int nParams, const Oid* paramTypes,                       \
     const char* const* paramValues, const int* paramLengths, const int* paramFormats,             \
     int resultFormat),                                                                            \
    (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))   \
  X(PGresult*, PQexecPrepared,                                                                     \
    (PGconn * conn, const char* stmtName, int nParams, const char* const* paramValues,             \
     const int* paramLengths, const int* paramFormats, int resultFormat),                          \
    (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))              \
  X(PGresult*, PQprepare,                                                                          \
    (PGconn * conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes),  \
    (conn, stmtName, query, nParams, paramTypes))                                                  \
  X(int, PQsendQueryPrepared,                                                                      \
    (PGconn * conn, const char* stmtName, int nParams, const char* const* paramValues,             \
     const int* paramLengths, const int* paramFormats, int resultFormat),                          \
    (conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat))              \
  X(int, PQbackendPID, (const PGconn* conn), (conn))                                               \
  X(int, PQcancel, (PGcancel * cancel, char* errbuf, int errbufsize),                              \
    (cancel, errbuf, errbufsize))                                                                  \
  X(void, PQclear, (PGresult * res), (res))                                                        \
  X(int, PQclientEncoding, (const PGconn* conn), (conn))                                           \
  X(int, PQmblen, (const char* s, int encoding), (s, encoding))                                    \
  X(char*, PQcmdStatus, (PGresult * res), (res))                                                   \
  X(char*, PQcmdTuples, (PGresult * res), (res))                                                   \
  X(PostgresPollingStatusType, PQconnectPoll, (PGconn * conn), (conn))                             \
  X(PGconn*, PQconnectStartParams,                                                                 \
    (const char* const* keywords, const char* const* values, int expand_dbname),                   \
    (keywords, values, expand_dbname))                                                             \
  X(PGconn*, PQconnectdbParams,                                                                    \
    (const char* const* keywords, const char* const* values, int expand_dbname),                   \
    (keywords, values, expand_dbname))                                                             \
  X(PQconninfoOption*, PQconninfo, (PGconn * conn), (conn))                                        \
  X(void, PQconninfoFree, (PQconninfoOption * connOptions), (connOptions))                         \
  X(PQconninfoOption*, PQconninfoParse, (const char* conninfo, char** errmsg), (conninfo, errmsg)) \
  X(int, PQconsumeInput, (PGconn * conn), (conn))                                                  \
  X(int, PQenterPipelineMode, (PGconn * conn), (conn))                                             \
  X(char*, PQerrorMessage, (const PGconn* conn), (conn))                                           \
  X(char*, PQescapeIdentifier, (PGconn * conn, const char* str, size_t len), (conn, str, len))     \
  X(PGresult*, PQexec, (PGconn * conn, const char* query), (conn, query))                          \
  X(int, PQexitPipelineMode, (PGconn * conn), (conn))                                              \
  X(void, PQfinish, (PGconn * conn), (conn))                                                       \
  X(int, PQfmod, (const PGresult* res, int field_num), (res, field_num))                           \
  X(char*, PQfname, (const PGresult* res, int field_num), (res, field_num))                        \
  X(void, PQfreeCancel, (PGcancel * cancel), (cancel))                                             \
  X(void, PQfreemem, (void* ptr), (ptr))                                                           \
  X(Oid, PQftable, (const PGresult* res, int field_num), (res, field_num))                         \
  X(int, PQftablecol, (const PGresult* res, int field_num), (res, field_num))                      \
  X(Oid, PQftype, (const PGresult* res, int field_num), (res, field_num))                          \
  X(PGcancel*, PQgetCancel, (PGconn * conn), (conn))                                               \
  X(int, PQgetCopyData, (PGconn * conn, char** buffer, int async), (conn, buffer, async))          \
  X(PGresult*, PQgetResult, (PGconn * conn), (conn))                                               \
  X(int, PQgetisnull, (const PGresult* res, int tup_num, int field_num),                           \
    (res, tup_num, field_num))                                                                     \
  X(int, PQgetlength, (const PGresult* res, int tup_num, int field_num),                           \
    (res, tup_num, field_num))                                                                     \
  X(char*, PQgetvalue, (const PGresult* res, int tup_num, int field_num),                          \
    (res, tup_num, field_num))                                                                     \
  X(char*, PQhost, (const PGconn* conn), (conn))                                                   \
  X(int, PQisBusy, (PGconn * conn), (conn))                                                        \
  X(int, PQnfields, (const PGresult* res), (res))                                                  \
  X(int, PQnparams, (const PGresult* res), (res))                                                  \
  X(int, PQntuples, (const PGresult* res), (res))                                                  \
  X(const char*, PQparameterStatus, (const PGconn* conn, const char* paramName),                   \
    (conn, paramName))                                                                             \
  X(Oid, PQparamtype, (const PGresult* res, int param_num), (res, param_num))                      \
  X(PGpipelineStatus, PQpipelineStatus, (const PGconn* conn), (conn))                              \
  X(int, PQpipelineSync, (PGconn * conn), (conn))                                                  \
  X(char*, PQport, (const PGconn* conn), (conn))                                                   \
  X(int, PQputCopyEnd, (PGconn * conn, const char* errormsg), (conn, errormsg))                    \
  X(char*, PQresStatus, (ExecStatusType status), (status))                                         \
  X(char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))             \
  X(char*, PQresultErrorMessage, (const PGresult* res), (res))                                     \
  X(ExecStatusType, PQresultStatus, (const PGresult* res), (res))                                  \
  X(int, PQsendDescribePrepared, (PGconn * conn, const char* stmt), (conn, stmt))                  \
  X(int, PQsendPrepare,                                                                            \
    (PGconn * conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes),  \
    (conn, stmtName, query, nParams, paramTypes))                                                  \
  X(int, PQsendQuery, (PGconn * conn, const char* query), (conn, query))                           \
  X(int, PQsendQueryParams,                                                                        \
    (PGconn * conn, const char* command, int nParams, const Oid* paramTypes,                       \
     const char* const* paramValues, const int* paramLengths, const int* paramFormats,             \
     int resultFormat),                                                                            \
    (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat))   \
  X(int, PQserverVersion, (const PGconn* conn), (conn))                                            \
  X(int, PQsetClientEncoding, (PGconn * conn, const char* encoding), (conn, encoding))             \
  X(PQnoticeReceiver, PQsetNoticeReceiver, (PGconn * conn, PQnoticeReceiver proc, void* arg),      \
    (conn, proc, arg))                                                                             \
  X(int, PQsetSingleRowMode, (PGconn * conn), (conn))                                              \
  X(int, PQsocket, (const PGconn* conn), (conn))                                                   \
  X(ConnStatusType, PQstatus, (const PGconn* conn), (conn))                                        \
  X(PGTransactionStatusType, PQtransactionStatus, (const PGconn* conn), (conn))                    \
  X(unsigned char*, PQunescapeBytea, (const unsigned char* strtext, size_t* retbuflen),            \
    (strtext, retbuflen))

namespace Db::Engine {

namespace {

// One pointer for each entry of the list, under the function's own name and with its exact
// signature. Load fills the table once and it is only read afterwards. It comes in two states:
// Error is empty and every pointer is set, or Error has text and some or all pointers are null.
// Error must therefore be looked at before a pointer is called.
struct TLibpq {
// The parameter list brings its own parentheses, so the PQclear entry becomes "void(*PQclear)
// (PGresult * res) = nullptr;". The semicolon belongs to the macro because the list puts nothing
// between its entries. Arguments goes unused here; only the forwarders need it.
#define VCLDB_LIBPQ_POINTER(Result, Name, Parameters, Arguments) Result(*Name) Parameters = nullptr;
  VCLDB_LIBPQ_FUNCTIONS(VCLDB_LIBPQ_POINTER)
#undef VCLDB_LIBPQ_POINTER
  // Why libpq could not be loaded; empty once it is.
  std::string Error;
};

// Builds the table, and reports a library or function it cannot find as text in Error instead of
// raising. That lets the static in LoadOnce finish its initialization even then: an exception out
// of an initializer would leave the static unset, and the next call would load all over again.
TLibpq Load() {
  TLibpq lib;
  // Kept loaded to the end of the process: connections and cancel handles live in it.
  void* handle = dlopen(VCLDB_LIBPQ_SONAME, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  // RTLD_NOW binds everything libpq itself needs before dlopen returns, so a missing dependency
  // also ends up here as a null handle, not as a crash in some later call. RTLD_LOCAL keeps
  // libpq's names out of the lookup of libraries loaded later, as this library defines functions
  // of the same names.
  if (!handle) {
    // dlerror clears its text once it is read, so it is called a single time and the pointer kept.
    // It may give null, from which a std::string must not be built.
    const char* error = dlerror();
    // The fallback is joined from two adjacent literals at compile time, so VCLDB_LIBPQ_SONAME has
    // to be a string literal and not a variable. The messages of the resolving macro rely on the
    // same.
    lib.Error = error ? error : VCLDB_LIBPQ_SONAME " cannot be loaded";
    return lib;
  }
// The lookup goes through the handle and not through the global scope, where the forwarder of the
// same name at the end of this source could be found and would then call itself without end. Only
// the first missing name is kept: if PQenterPipelineMode and PQpipelineSync are both absent, the
// message names PQenterPipelineMode, which stands earlier in the list.
#define VCLDB_LIBPQ_RESOLVE(Result, Name, Parameters, Arguments)           \
  lib.Name = reinterpret_cast<Result(*) Parameters>(dlsym(handle, #Name)); \
  if (!lib.Name && lib.Error.empty())                                      \
    lib.Error = VCLDB_LIBPQ_SONAME " has no " #Name " (a libpq older than the one built with)";
  // A single missing function makes the whole library unusable, even one the program would not
  // have called. The mismatch thus shows at the first libpq call, and not in the middle of a
  // session.
  VCLDB_LIBPQ_FUNCTIONS(VCLDB_LIBPQ_RESOLVE)
#undef VCLDB_LIBPQ_RESOLVE
  return lib;
}

// The loaded library, once it is; every call of a read's rows passes here, many times a row.
std::atomic<const TLibpq*> Loaded{nullptr};

// The slow path, kept out of line so that the inlined Libpq stays small. When several threads make
// the first call together, the static's initialization lets one of them run Load while the others
// wait for its result. After a failure each further call comes here again and raises the same text
// without another dlopen, so a libpq installed meanwhile is picked up only by a new process.
[[gnu::cold, gnu::noinline]] const TLibpq& LoadOnce() {
  static const TLibpq lib = Load();
  // This has to come before the store: Libpq does not look at Error, so a published table with
  // gaps would have a forwarder call through a null pointer.
  if (!lib.Error.empty())
    DatabaseError("The PostgreSQL client library cannot be used: " + AnsiString(lib.Error));
  // Release pairs with the acquire in Libpq: a thread that sees the address also sees the pointers
  // written before it. Threads that waited in the initialization may each store, but it is the
  // same address every time.
  Loaded.store(&lib, std::memory_order_release);
  return lib;
}

// Once the table is published, this costs one atomic load and a branch, without entering LoadOnce.
// Until then any call may load the library, and may raise when that fails.
inline const TLibpq& Libpq() {
  const TLibpq* lib = Loaded.load(std::memory_order_acquire);
  return lib ? *lib : LoadOnce();
}

}  // namespace

}  // namespace Db::Engine

extern "C" {
// For PQntuples this gives "int PQntuples (const PGresult* res) { return
// Db::Engine::Libpq().PQntuples (res); }". After the dot the name means the table's pointer, not
// the function being defined, so nothing recurses. Entries with a void result can share the form,
// since C++ allows returning a void call from a void function.
#define VCLDB_LIBPQ_FORWARD(Result, Name, Parameters, Arguments) \
  Result Name Parameters {                                       \
    return Db::Engine::Libpq().Name Arguments;                   \
  }
// C linkage gives these definitions the names that libpq-fe.h declares, and the compiler rejects
// an entry whose signature differs from the header's. Whichever function is called first loads the
// library, including those that need no connection, such as PQconninfoParse. The noexcept deleters
// in PgHandles.h do not start a load: they run on non-null handles only, and libpq must already
// have been loaded to hand one out.
VCLDB_LIBPQ_FUNCTIONS(VCLDB_LIBPQ_FORWARD)
#undef VCLDB_LIBPQ_FORWARD
}

#endif  // !_WIN32
