// The DBTables unit: datasets on a database named by DatabaseName. A "postgresql://" URI or a
// libpq keyword string ("host=... dbname=...") names a PostgreSQL database; anything else is the
// path of an SQLite file (":memory:" for an in-memory one). Datasets naming the same database
// share one connection, kept while any of them exists (so they share one ":memory:" database).
//
//   TQuery q(nullptr);
//   q.SetDatabaseName("shop.db");
//   q.GetSQL()->SetText("select ID, AMOUNT from INVOICES where AMOUNT > :LIMIT");
//   q.ParamByName("LIMIT")->SetAsCurrency(100);
//   q.Open();
//   for (; !q.GetEof(); q.Next()) use(q.FieldByName("AMOUNT")->GetAsCurrency());
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Db.h"
#include "vcl/Variant.h"

namespace Dbtables {

// The units this one uses, named unqualified here as framework code names them.
using namespace System;
using namespace Sysutils;
using namespace Classes;
using namespace Typinfo;
using namespace Bde;
using namespace Db;

namespace Engine = Db::Engine;

// A dataset that works on a named database. Publishes DatabaseName (only while closed).
class VCLDB_API TDBDataSet : public Db::TDataSet {
  VCL_DECLARE_CLASS(TDBDataSet)
 public:
  explicit TDBDataSet(Classes::TComponent* AOwner);
  ~TDBDataSet() override;

  const AnsiString& GetDatabaseName() const noexcept { return FDatabaseName; }
  void SetDatabaseName(const AnsiString& Value);

 protected:
  // The connection to DatabaseName, made on first use and kept until the name changes or the
  // dataset is destroyed. EDatabaseError when the name is empty or the database cannot be opened.
  struct TConnectionHolder;
  TConnectionHolder& Connection();
  bool StoresUtf8() override;

 private:
  AnsiString FDatabaseName;
  std::unique_ptr<TConnectionHolder> FConnection;
};

// A database the application connects to itself, to run several statements in one transaction.
// Datasets with the same DatabaseName share its connection, and so its transaction, while it is
// connected. Publishes DatabaseName (only while not connected).
//
//   TDatabase db(nullptr);
//   db.SetDatabaseName("shop.db");
//   db.StartTransaction();
//   try { q1.ExecSQL(); q2.ExecSQL(); db.Commit(); } catch (...) { db.Rollback(); throw; }
//
// While its transaction is open, a TTable naming the same database cannot post (each post
// starts a transaction of its own).
class VCLDB_API TDatabase : public Classes::TComponent {
  VCL_DECLARE_CLASS(TDatabase)
 public:
  explicit TDatabase(Classes::TComponent* AOwner);
  // Rolls back a transaction still open.
  ~TDatabase() override;

  const AnsiString& GetDatabaseName() const noexcept { return FDatabaseName; }
  void SetDatabaseName(const AnsiString& Value);
  bool GetConnected() const noexcept;
  // EDatabaseError when the name is empty or the database cannot be opened.
  void Open();
  // Rolls back a transaction still open and lets the connection go.
  void Close() noexcept;

  bool GetInTransaction() const noexcept { return FInTransaction; }
  // Connects when needed; EDatabaseError when a transaction is open already.
  void StartTransaction();
  // EDatabaseError when no transaction is open, or when the engine refuses the commit (the
  // transaction is rolled back then).
  void Commit();
  // Rolls back the transaction open on the connection, whoever began it (StartTransaction or a
  // statement's BEGIN); never raises; nothing to do without one.
  void Rollback() noexcept;

  // The engine's own account of the connection's transaction, whoever opened or ended it (a
  // statement's BEGIN, COMMIT, END, ROLLBACK, ABORT, COMMIT AND CHAIN; SQLite's SAVEPOINT and
  // RELEASE outside a transaction; a procedure that commits): whether one is open, and how many
  // the connection's statements have committed and rolled back since it connected (SQLite also
  // counts each write of its autocommit mode). Two taken around a statement tell what it did to
  // the transaction. All zero while not connected.
  struct TTransactionState {
    bool Open = false;
    std::uint64_t Commits = 0;
    std::uint64_t Rollbacks = 0;
  };
  TTransactionState GetTransactionState() const noexcept;

 private:
  struct TConnectionHolder;
  AnsiString FDatabaseName;
  std::unique_ptr<TConnectionHolder> FConnection;
  bool FInTransaction = false;
};

// One statement of an SQL script: its text from its first word to the ';' that closes it, and
// the 1-based line of the script where it starts.
struct VCLDB_API TSqlStatement {
  AnsiString Text;
  int Line = 0;
};

// The statements of Script, split where the engine DatabaseName names says a statement ends:
// SQLite as sqlite3_complete reads it (a trigger's body stays whole), PostgreSQL as its lexer
// does (quoted texts, E'' escapes, $$ bodies, nested comments). Blanks, comments and empty
// statements between them are dropped. EDatabaseError for a NUL byte.
VCLDB_API std::vector<TSqlStatement> SplitSqlScript(const AnsiString& DatabaseName,
                                                    const AnsiString& Script);

// The statements of a script one at a time, as SplitSqlScript splits them, for a script too
// large to hold a second time as statements. The script is kept by reference: it must outlive
// the reader. EDatabaseError as SplitSqlScript raises it (a NUL byte from the constructor).
//
//   TSqlScriptReader reader("shop.db", script);
//   for (TSqlStatement s; reader.Next(s);) run(s.Text);
class VCLDB_API TSqlScriptReader {
 public:
  TSqlScriptReader(const AnsiString& DatabaseName, const AnsiString& Script);
  ~TSqlScriptReader();
  TSqlScriptReader(const TSqlScriptReader&) = delete;
  TSqlScriptReader& operator=(const TSqlScriptReader&) = delete;
  // The next statement into Statement; false after the last.
  bool Next(TSqlStatement& Statement);

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

// Whether a dataset takes DatabaseName for an SQLite database (a file's path or ":memory:") rather
// than a PostgreSQL URI or libpq keyword string: the choice TDBDataSet makes when it connects.
VCLDB_API bool IsSqliteDatabaseName(const AnsiString& DatabaseName);

// A DatabaseName as the datasets read it. A PostgreSQL name is a "postgresql://" or "postgres://"
// URI or a string of libpq keywords ("host=db1 dbname=shop"), known by its form even in a build
// without the PostgreSQL engine; every other name is SQLite's. Its secrets are the values of
// password, sslpassword and the other keywords whose values libpq hides, and the password of a
// URI's user information; files named by passfile or sslkey are not secrets.
struct TDatabaseNameInfo {
  enum TKind { nkSqliteFile, nkSqliteMemory, nkPostgreSql };
  TKind Kind = nkSqliteFile;
  // The file an SQLite name opens: the name itself, or a "file:" URI's path with its query left
  // off and its %HH escapes decoded; empty for a PostgreSQL name.
  AnsiString File;
  // The name with each secret's value replaced by "***" and every other byte, a quoted value's
  // quotes included, kept: the form every message and output shows.
  AnsiString Masked;
  // Where each secret's value stands in the name: its first byte and its length.
  std::vector<std::pair<std::size_t, std::size_t>> Secrets;
};
VCLDB_API TDatabaseNameInfo DescribeDatabaseName(const AnsiString& DatabaseName);

// One ":NAME" parameter of a query. Setting a value also sets its type; a parameter that was
// never given a value (nor cleared to null) makes the query raise EDatabaseError, rather than run
// with a made-up value.
class VCLDB_API TParam {
 public:
  explicit TParam(const AnsiString& Name) : FName(Name) {}
  const AnsiString& GetName() const noexcept { return FName; }
  Db::TFieldType GetDataType() const noexcept { return FDataType; }
  bool GetIsNull() const noexcept { return FValue.IsNull() || FValue.IsEmpty(); }
  // True once a value was set or Clear was called.
  bool GetBound() const noexcept { return FBound; }

  void SetAsCurrency(Currency Value);
  Currency GetAsCurrency() const;
  void SetAsInteger(int Value);
  int GetAsInteger() const;
  void SetAsLargeInt(std::int64_t Value);
  void SetAsFloat(double Value);
  double GetAsFloat() const;
  void SetAsString(const AnsiString& Value);
  AnsiString GetAsString() const;
  void SetAsBoolean(bool Value);
  void SetAsDateTime(Db::TDateTime Value);
  // A calendar day (ftDate): the whole days of Value, with no time of day.
  void SetAsDate(Db::TDateTime Value);
  // An exact decimal value (ftBCD), for amounts beyond the Currency range or scale.
  void SetAsBCD(const Bde::FMTBcd& Value);
  void SetAsVariant(const Variant& Value);
  const Variant& GetAsVariant() const noexcept { return FValue; }
  // Null, with the type kept.
  void Clear();
  // Whether the engine takes the parameter as the type of its value rather than inferring one
  // from where it stands in the SQL (PostgreSQL infers; "007" beside an integer is 7).
  void SetTypeDeclared(bool Value) noexcept { FTypeDeclared = Value; }
  bool GetTypeDeclared() const noexcept { return FTypeDeclared; }

 private:
  friend class TQuery;
  // Every setter ends here: the value, its type, and the mark that one was given.
  void Bind(Db::TFieldType Type, Variant Value);

  AnsiString FName;
  Db::TFieldType FDataType = Db::ftUnknown;
  Variant FValue;
  Bde::FMTBcd FBcd{};
  bool FBound = false;
  bool FTypeDeclared = false;
};

// The parameters of a query, one per distinct name (case-insensitive), in order of first use.
class VCLDB_API TParams {
 public:
  int GetCount() const noexcept { return static_cast<int>(FItems.size()); }
  TParam* GetItem(int Index) const;  // EListError outside 0..Count-1
  TParam* operator[](int Index) const { return GetItem(Index); }
  TParam* FindParam(const AnsiString& Name) const noexcept;
  TParam* ParamByName(const AnsiString& Name) const;  // EDatabaseError when absent
  void Clear() noexcept { FItems.clear(); }

 private:
  friend class TQuery;
  std::vector<std::unique_ptr<TParam>> FItems;
};

// A dataset over the rows an SQL statement returns. Publishes SQL (a TStrings; "SQL.Strings" in
// a stored form), DatabaseName, UniDirectional and Active. ":NAME" outside quotes and comments is
// a parameter, bound as an engine parameter and never spliced into the text; "::" is left alone.
// Changing the SQL rebuilds Params, keeping the values of parameters whose names remain.
//
// Column types come from the declared column types; a column without one (an expression) takes
// its type from the first row's value (integer: ftLargeint, real: ftFloat, text or null:
// ftString, blob: ftBlob). A query's rows are read-only.
class VCLDB_API TQuery : public TDBDataSet {
  VCL_DECLARE_CLASS(TQuery)
 public:
  explicit TQuery(Classes::TComponent* AOwner);
  ~TQuery() override;

  Classes::TStrings* GetSQL() const noexcept { return FSQL.get(); }
  void SetSQL(const Classes::TStrings* Value);
  TParams* GetParams() const noexcept { return FParams.get(); }
  TParam* ParamByName(const AnsiString& Name) const { return FParams->ParamByName(Name); }
  int GetParamCount() const noexcept { return FParams->GetCount(); }

  // Runs a statement that returns no rows (or ignores them); RowsAffected then tells how many
  // rows it inserted, changed or deleted.
  void ExecSQL();
  int GetRowsAffected() const noexcept { return FRowsAffected; }
  // Whether the SQL returns rows (Open) or not (ExecSQL), as the engine prepares it, without
  // running it; EDatabaseError as Open raises it for SQL the engine refuses.
  bool ReturnsRows();

 protected:
  std::unique_ptr<Engine::TCursor> CreateCursor(bool& HasRow) override;

 private:
  void SQLChanged();
  std::unique_ptr<Engine::TCursor> PrepareCursor();
  std::unique_ptr<Engine::TCursor> Run(bool WantRows, bool& HasRow);
  // The text the engine prepares: the SQL with each :NAME as the engine's placeholder, whose
  // lengths are added to PlaceholderLengths when it is given.
  std::string EngineSql(std::vector<std::size_t>* PlaceholderLengths);
  // An error position in the engine's text as one in the SQL as written.
  int WrittenPosition(int EnginePosition);

  std::unique_ptr<Classes::TStringList> FSQL;
  std::unique_ptr<TParams> FParams;
  // The SQL split at its parameters: FSqlParts[i] comes before the parameter
  // FPlaceholderParams[i] (an index into Params), the last part after the last parameter.
  std::vector<std::string> FSqlParts;
  std::vector<int> FPlaceholderParams;
  int FRowsAffected = -1;
};

// A dataset over one table or view, named by TableName (published; always quoted as an
// identifier, so any name works). Its records can be edited: each Post and each Delete is
// written through in a transaction of its own; a Post that returned is durable. When a write
// fails, the transaction is rolled back, the database is unchanged, and the record buffer stays
// as the user left it. A posted record is refreshed from the database, so defaults and
// generated keys show.
//
// Finding the row: an UPDATE or DELETE names it by its primary key (or, without one, by the
// engine's row identity and version), and also compares the old values UpdateMode (published,
// default upWhereAll) names: every column, the changed ones, or none. Without a key and a row
// version (a view; an SQLite table, whose rowid goes to the next row once the highest is
// deleted) every old value is compared, whatever the mode. Old values are compared exactly as the
// engine returned them, whatever the fields show (a timestamp's microseconds, text the field shows
// converted); values equality cannot find (BLOBs, types without '=') are left out. A row changed or
// deleted by another user raises "another user changed or deleted it"; one the database declined to
// store (a trigger or rule that drops it, a conflict clause that ignores it) raises a message that
// says so. An UPDATE sets only the columns whose value the edit changed: a field the edit did not
// assign keeps its stored value, even one the field shows converted.
//
// A BCD value is rounded half away from zero to the places its column declares before it is
// written, so every engine stores the same value. A view the engine cannot write (SQLite: one
// without INSTEAD OF triggers) opens read-only.
//
// Memory: where rows can be read again by a key (an SQLite table with a rowid; a PostgreSQL table
// with a primary key of one integer column, opened in a transaction), the table keeps the keys
// of the rows it read and at most WindowSize whole records, reading others again, a range of keys
// at a time, as it moves onto them (docs/datasets.md says how rows other users change behave
// then). Other tables (views, WITHOUT ROWID tables, PostgreSQL outside a transaction) keep every
// record they read.
class VCLDB_API TTable : public TDBDataSet {
  VCL_DECLARE_CLASS(TTable)
 public:
  explicit TTable(Classes::TComponent* AOwner);
  ~TTable() override;

  const AnsiString& GetTableName() const noexcept { return FTableName; }
  void SetTableName(const AnsiString& Value);  // only while closed
  Db::TUpdateMode GetUpdateMode() const noexcept { return FUpdateMode; }
  void SetUpdateMode(Db::TUpdateMode Value) { FUpdateMode = Value; }
  // Whole records kept in memory at most where rows can be read again (default 8192); 0 keeps
  // every record read. Only while closed.
  int GetWindowSize() const noexcept { return FWindowSize; }
  void SetWindowSize(int Value);

 protected:
  std::unique_ptr<Engine::TCursor> CreateCursor(bool& HasRow) override;
  int HiddenColumns() const override;
  // False for a table the engine will not write; a forward-only one still takes appends.
  bool CanModify() const override;
  AnsiString ReadOnlyReason() const override;
  std::size_t WindowRecords(bool& AfterLastRow) const override;
  std::unique_ptr<Engine::TCursor> RefetchCursor() override;
  // A forward-only table edits no row it read, so it keeps no old values.
  bool KeepsOriginalValues() const override { return !GetUniDirectional(); }
  void InternalPost(bool Inserting) override;
  void InternalDelete() override;

 private:
  struct TTableState;
  // Builds and runs one write: its values, the WHERE clause finding the row.
  friend struct TTableWriter;

  AnsiString FTableName;
  Db::TUpdateMode FUpdateMode = Db::upWhereAll;
  int FWindowSize = 8192;
  std::unique_ptr<TTableState> FTable;
};

}  // namespace Dbtables

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace Dbtables;
#endif
