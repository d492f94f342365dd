// The interface between datasets and database engines. A dataset lays its records out with a
// TRecordLayout, asks the engine for a connection by DatabaseName, prepares statements as cursors,
// binds TBindValues and has the cursor write each column of the current row into its record
// slot. Each engine implements TConnection and TCursor and registers itself with RegisterEngine;
// the form of the DatabaseName (DatabaseName.h) decides which one takes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vcl/Bde.h"
#include "vcl/Db.h"

namespace Db::Engine {

// Where one column's value lives in a record: a null flag byte at Offset and the value right
// after it (unaligned, read and written with memcpy), or for variable-length types the string
// Strings[StringIndex].
struct TSlot {
  TFieldType DataType = ftUnknown;
  std::uint32_t Offset = 0;
  std::int32_t StringIndex = -1;
  std::string Name;  // the column's name, for messages
};

struct TRecordBuffer {
  std::vector<std::uint8_t> Data;
  std::vector<std::string> Strings;
  // The engine's own UTF-8 of the texts that reached their slots with '?' for characters the
  // framework's code page lacks, by StringIndex; none in most records.
  std::vector<std::pair<std::int32_t, std::string>> EngineTexts;
};

// Bytes a value of the type takes after its null flag (0 for variable-length types), or -1 for
// a type no record can hold.
int ValueSize(TFieldType Type) noexcept;
bool IsVariableLength(TFieldType Type) noexcept;

class TRecordLayout {
 public:
  void Clear() noexcept;
  // EDatabaseError for a type no record can hold.
  const TSlot& Add(TFieldType Type, const std::string& Name);
  int GetCount() const noexcept { return static_cast<int>(FSlots.size()); }
  const TSlot& operator[](int Index) const { return FSlots[static_cast<std::size_t>(Index)]; }
  const TSlot* begin() const noexcept { return FSlots.data(); }
  const TSlot* end() const noexcept { return FSlots.data() + FSlots.size(); }
  // Sizes Record for this layout with every value null.
  void Init(TRecordBuffer& Record) const;
  // True when Record has this layout's shape.
  bool Fits(const TRecordBuffer& Record) const noexcept {
    return Record.Data.size() == FDataSize &&
           Record.Strings.size() == static_cast<std::size_t>(FStringCount + FKeepsOriginals);
  }
  // Whether each record also keeps its row's values exactly as the engine handed them out
  // (TCursor::ReadOriginals), to find the row again when it is written. Only while empty.
  void SetKeepsOriginals(bool Value) noexcept { FKeepsOriginals = Value; }
  bool KeepsOriginals() const noexcept { return FKeepsOriginals; }
  // The kept values of Record (empty when none are kept).
  std::string* Originals(TRecordBuffer& Record) const noexcept {
    return FKeepsOriginals ? &Record.Strings[static_cast<std::size_t>(FStringCount)] : nullptr;
  }
  const std::string* Originals(const TRecordBuffer& Record) const noexcept {
    return FKeepsOriginals ? &Record.Strings[static_cast<std::size_t>(FStringCount)] : nullptr;
  }

 private:
  std::vector<TSlot> FSlots;
  std::uint32_t FDataSize = 0;
  std::int32_t FStringCount = 0;
  bool FKeepsOriginals = false;
};

// A value to bind to a statement parameter or to write to a column.
struct TBindValue {
  enum TKind {
    bkNull,
    bkInteger,
    bkFloat,
    bkCurrency,
    bkBcd,
    bkText,
    bkBoolean,
    bkDate,
    bkTime,
    bkDateTime,
    bkBlob,
    // Text exactly as the engine handed it out (its own encoding), sent back unconverted.
    bkEngineText
  };
  TKind Kind = bkNull;
  std::int64_t Int = 0;  // bkInteger, bkBoolean (0/1), bkCurrency (the raw value)
  double Float = 0;      // bkFloat, and TDateTime for bkDate, bkTime, bkDateTime
  Bde::FMTBcd Bcd{};     // bkBcd
  std::string Text;      // bkText, bkBlob, bkEngineText
};

// A column of a cursor's result as the engine describes it.
struct TColumnDesc {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  int Precision = 0;
  // The places a BCD column declares, or -1 when it declares none (values keep theirs).
  int Scale = -1;
  bool Required = false;
  // A time with a zone, read as text (ftString) by default: ftDateTime or ftTime when a declared
  // field of that type may read it, without its offset, as the engine's text gives it.
  TFieldType ZonedAs = ftUnknown;
  // No type is declared (an SQLite expression), so the type is the engine's guess from a value:
  // a declared numeric field (integer, float, currency, BCD) reads the column as its own type.
  bool Untyped = false;
};

// How a table's rows are found again for updates and deletes.
struct TTableInfo {
  std::vector<std::string> KeyColumns;  // the primary key, in key order
  // When there is no key: an expression selecting the row's identity ("rowid"), selected as the
  // first, hidden column; empty when the key serves.
  std::string RowIdentity;
  // With a RowIdentity: an expression that changes whenever the row is written or its identity
  // is reused by another row (PostgreSQL's xmin), selected as the second hidden column and
  // required to match on writing; empty when the engine has none.
  std::string RowVersion;
  // An integer expression naming each row for as long as it lives, which rows can be read again
  // by, a range of keys at a time, with an index serving it (SQLite's rowid, a PostgreSQL key of
  // one integer column); empty when the table has none. When it is also the RowIdentity, that
  // column serves for both.
  std::string RefetchKey;
  // With a RefetchKey the engine may give rows new values of (SQLite's VACUUM renumbers the
  // rowids of a table without an INTEGER PRIMARY KEY): a statement of one integer that changes
  // whenever it may have done so, after which rows are not read again by the keys read before;
  // empty when the keys last as long as their rows.
  std::string RefetchGuard;
  // The table's name as the engine found it, when that differs from the name asked for (a
  // server that folds unquoted names to lower case); empty otherwise.
  std::string Name;
  // The schema the table was found in (also for a name given as schema and table,
  // "public.invoices"): the table is then Schema.Name, each part quoted on its own, so that one
  // of the same name made later in a schema searched first (a temporary one) takes no place.
  // Empty when the connection's text cannot write it.
  std::string Schema;
  // Why the engine will not write the table (a view without triggers or rules that write it),
  // or empty when it will.
  std::string ReadOnlyReason;
  // A view written by INSTEAD OF triggers that the engine counts only by the rows they change
  // (TCursor::RowsChanged), not by the view's rows they handled.
  bool WrittenByTriggers = false;
  // The engine cannot hand back the row a write stored (PostgreSQL refuses RETURNING on a table
  // with rules): the write is confirmed by its count alone and the record is not refreshed.
  bool ReturnsNoRow = false;
};

// A prepared statement: parameters, execution and, for statements that return rows, a cursor on
// the current row. Not copyable; it keeps its connection alive.
class TCursor {
 public:
  TCursor() = default;
  TCursor(const TCursor&) = delete;
  TCursor& operator=(const TCursor&) = delete;
  virtual ~TCursor() = default;

  // Placeholder numbers used in the statement (each is bound by its 0-based index).
  virtual int ParamCount() const = 0;
  virtual void Bind(int Index, const TBindValue& Value) = 0;
  // Before Execute: the rows will be read once, in order, none kept past the next (a
  // unidirectional dataset), so an engine may fetch them a batch at a time.
  virtual void ReadOnceForward() {}
  // Runs the statement; true when it is positioned on a first row.
  virtual bool Execute() = 0;
  // Moves to the next row; false at the end.
  virtual bool Next() = 0;
  // Known once prepared; 0 for a statement that returns no rows.
  virtual int ColumnCount() const = 0;
  // After Execute. A column without a declared type is described by the current row's value.
  virtual TColumnDesc Describe(int Column) const = 0;
  // Writes the current row's value of Column into Slot, converting it to the slot's type;
  // EDatabaseError, naming the column, for a value the slot's type cannot hold exactly.
  virtual void Read(int Column, const TSlot& Slot, TRecordBuffer& Record) const = 0;
  // Read for a record that is read in place and never kept, copied or written back: a BCD value
  // may be left deferred (Values.h's TDeferredBcd), its record made only when asked for.
  virtual void ReadForward(int Column, const TSlot& Slot, TRecordBuffer& Record) const {
    Read(Column, Slot, Record);
  }
  // ReadForward of every column of the current row, as ReadRow (Values.h) reads a forward-only
  // record; an engine's own cursor reads its columns without a virtual call each.
  virtual void ReadRowForward(const TRecordLayout& Layout, TRecordBuffer& Record) const;
  // Next, then ReadRowForward into Record; false at the end. A move that raises leaves Record as
  // it was; a read that raises part-way leaves it empty (no Data), its values being of no row.
  virtual bool NextForward(const TRecordLayout& Layout, TRecordBuffer& Record);
  // Rows inserted, changed or deleted by the last Execute.
  virtual std::int64_t RowsAffected() const = 0;
  // Rows the last Execute changed in any table, those its triggers changed included: all an
  // engine that does not count a view's rows written by INSTEAD OF triggers can tell of them.
  virtual std::int64_t RowsChanged() const { return RowsAffected(); }
  // Appends the current row's values exactly as the engine handed them out, column after
  // column, to Row (the form of Values.h's AppendOriginal...): what a write compares to find
  // the row again, whatever conversion the record's slots went through.
  virtual void ReadOriginals(std::string& Row) const = 0;
};

// The engine's own account of a connection's transaction, whoever opened or ended it (the
// application, a script's BEGIN and COMMIT, a procedure): whether one is open now, and how many
// the connection's statements have committed and rolled back since it connected (a write in
// SQLite's autocommit mode counts as one committed). Two of them taken around a statement tell
// what it did to the transaction, COMMIT AND CHAIN included.
struct TTransactionState {
  bool Open = false;
  std::uint64_t Commits = 0;
  std::uint64_t Rollbacks = 0;
};

// How a value kept to find a row again is compared with its column: with the engine's '='
// where that is exact (integers, dates), with '=' under a byte-wise collation (text), or by the
// column's text (numbers whose '=' takes 1.0 for 1.00, case-blind types, JSON, intervals).
enum TCompareForm : std::uint8_t { cfEquals, cfCollated, cfText };

class TConnection {
 public:
  TConnection() = default;
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  virtual ~TConnection() = default;

  // One statement; EDatabaseError (the engine's message) when it does not compile or more than
  // one statement is given.
  virtual std::unique_ptr<TCursor> Prepare(const std::string& Sql) = 0;
  // The text of placeholder Number (1-based) in SQL given to Prepare: "?1", "$1".
  virtual std::string Placeholder(int Number) const = 0;
  // Placeholder Number for a value the statement takes as of type Kind, where the engine would
  // otherwise infer a type from where the placeholder stands.
  virtual std::string TypedPlaceholder(int Number, TBindValue::TKind Kind) const {
    (void)Kind;
    return Placeholder(Number);
  }
  // "name" with embedded quotes doubled.
  virtual std::string QuoteIdentifier(const std::string& Name) const;
  // A condition true only where Column holds exactly the value of Placeholder, a value the
  // engine handed out for it and kept in Form.
  virtual std::string ExactlyEquals(const std::string& Column, const std::string& Placeholder,
                                    TCompareForm Form) const = 0;
  // EDatabaseError when the table does not exist.
  virtual TTableInfo DescribeTable(const std::string& Table) = 0;
  // Whether a statement run while another one's rows are still being read first takes every row
  // of that one still to come into memory (PostgreSQL's rows come one at a time over the
  // session, which serves one statement at a time).
  virtual bool StreamsOneStatement() const noexcept { return false; }
  // Whether text goes to and from the database as UTF-8 (rather than another encoding).
  virtual bool StoresUtf8() const noexcept = 0;
  // A write transaction; Rollback never raises.
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() noexcept = 0;
  virtual TTransactionState TransactionState() const noexcept = 0;
};

class TEngine {
 public:
  virtual ~TEngine() = default;
  virtual const char* Name() const noexcept = 0;
  virtual bool Accepts(std::string_view DatabaseName) const noexcept = 0;
  virtual std::shared_ptr<TConnection> Connect(const std::string& DatabaseName) = 0;
  // Where the statement that starts at From in Script ends as this engine reads it: just past
  // the ';' that closes it, or Script.size() when none does. A ';' inside a quoted text, a
  // comment or a body the engine keeps whole (a trigger's, a function's) closes nothing.
  virtual std::size_t StatementEnd(std::string_view Script, std::size_t From) const = 0;
  // Whether a "/*" inside a comment opens another one that needs its own "*/".
  virtual bool NestedComments() const noexcept = 0;
};

// Engines of static lifetime register themselves (from a static initializer is fine). Connect
// asks the registered engines in order: SQLite's takes every name of no server's form, so it
// serves as the fallback. A name no registered engine accepts (a PostgreSQL name in a build
// without that engine) raises EDatabaseError naming the engine it needs.
void RegisterEngine(TEngine* Engine);
// The connection for DatabaseName, shared with every other holder of the same name while any
// holds it. EDatabaseError for an empty name or a database that cannot be opened.
std::shared_ptr<TConnection> Connect(const AnsiString& DatabaseName);
// The engine Connect would take DatabaseName to; EDatabaseError as Connect raises it for a name
// no registered engine accepts.
TEngine& EngineFor(std::string_view DatabaseName);

// One statement of a script: its text from its first word to its closing ';' (if any), and the
// 1-based line it starts on.
struct TScriptStatement {
  std::string Text;
  int Line = 0;
};
// The statements of Script one at a time, as SplitScript returns them, so that a large script
// is not held twice; Script must outlive it. EDatabaseError for a NUL byte (naming its line), as
// SplitScript raises it, and from Next for a comment the engine refuses.
class TScriptSplitter {
 public:
  TScriptSplitter(std::string_view DatabaseName, std::string_view Script);
  // The next statement into Statement; false after the last.
  bool Next(TScriptStatement& Statement);

 private:
  const TEngine& FEngine;
  std::string_view FText;
  std::size_t FAt = 0;
  int FLine = 1;
};
// The statements of Script as the engine of DatabaseName ends them (StatementEnd); blanks,
// comments and empty statements between them are dropped. EDatabaseError, naming the line, for
// a NUL byte, which no engine reads as part of a statement.
std::vector<TScriptStatement> SplitScript(std::string_view DatabaseName, std::string_view Script);

}  // namespace Db::Engine
