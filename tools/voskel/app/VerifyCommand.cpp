// The verify command: reads every decimal, money and date column of the database's tables as
// the platform types it and reports each stored value that does not fit its column. The
// database is opened read-only (SQLite) or its session made read-only (PostgreSQL), so the
// check cannot change what it reads.
#include "VerifyCommand.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>

#include "Arguments.h"
#include "Catalog.h"
#include "Commands.h"
#include "Console.h"
#include "DatabaseName.h"
#include "Encoding.h"
#include "GridOutput.h"
#include "Interrupts.h"
#include "Progress.h"
#include "vcl/DBTables.h"

namespace cli {

// Checks stored values by reading them through the same field types the datasets use and comparing
// that with what the engine says is stored. Run first turns the wanted tables into TableRefs with
// a quoted name and key expressions, then VerifyTable scans each in one query that returns the key
// and three columns for each checked one. Reasons judges one value from those three and gives the
// text to report. Findings go to standard output, while the totals gathered in FColumns, FRows and
// FFound make the closing note and decide the exit code.
const CommandSyntax& VerifySyntax() {
  static const CommandSyntax syntax = [] {
    CommandSyntax s{
        "verify",
        CommandSummary("verify"),
        {"DATABASE"},
        false,
        {},
        "Reads every DECIMAL/NUMERIC, money and date column of the tables (all of them, or\n"
        "those named) with the types the datasets give them: DECIMAL(p,s) holds s places\n"
        "and p - s integer digits, a bare DECIMAL or NUMERIC 4 places (as its field shows\n"
        "them) and 28 integer digits, NUMERIC(p) no places; money 4 places within the\n"
        "Currency range. Views and virtual tables are skipped, and said so.\n"
        "Each stored value that does not fit is one line on standard output:\n"
        "\n"
        "  TABLE.COLUMN [KEY] VALUE: REASON\n"
        "\n"
        "KEY is the rowid (SQLite), the primary key (a WITHOUT ROWID table, PostgreSQL) or\n"
        "the ctid; VALUE is the stored value (text quoted, a REAL's shortest text). REASON\n"
        "is one or more of: more places than the scale, more integer digits than the\n"
        "precision leaves, text that is no number (or date), binary data, a REAL whose\n"
        "15-digit text (which the datasets read) reads back as another double, beyond\n"
        "the Currency range, or a marker the field shows (\"BCD Overflow\", \"Invalid\n"
        "Value\"). A summary goes to stderr. The exit code is 3 when any value does not\n"
        "fit, 0 when all do. SQLite files are opened read-only, and a PostgreSQL session\n"
        "is made read-only: nothing is written.\n"
        "\n"
        "  voskel verify shop.db INVOICES\n"};
    s.MorePositionals = "TABLE";
    return s;
  }();
  return syntax;
}

namespace {

class Verifier {
 public:
  explicit Verifier(const std::string& Database)
      : FDatabase(Database), FPostgres(FDatabase.Postgres()) {}

  // Returns the number of values that do not fit.
  std::size_t Run(const std::vector<std::string>& Tables) {
    // All tables are described before the first is scanned, so a name that cannot be resolved
    // stops the run before any finding is printed. A table named twice is read and counted twice.
    std::vector<TableRef> refs;
    if (Tables.empty()) {
      refs = AllTables();
    } else {
      for (const std::string& t : Tables) refs.push_back(NamedTable(t));
    }
    std::size_t tables = 0;
    for (const TableRef& t : refs) {
      if (!t.Skipped.empty()) {
        PrintNote(ToTerminal(t.Shown) + " is " + t.Skipped + ": skipped");
        continue;
      }
      // Counts a table that is read even if it has no column to check; such a table adds nothing
      // to the columns and rows in the summary.
      ++tables;
      VerifyTable(t);
    }
    PrintNote(std::to_string(FColumns) + (FColumns == 1 ? " column" : " columns") + " in " +
              std::to_string(tables) + (tables == 1 ? " table" : " tables") + " read (" +
              std::to_string(FRows) + (FRows == 1 ? " row" : " rows") + "): " +
              (FFound == 0 ? "every value fits"
                           : std::to_string(FFound) + (FFound == 1 ? " value does" : " values do") +
                                 " not fit"));
    return FFound;
  }

 private:
  // What a scan needs to know of one table. Key and KeyNames run in parallel: the expression
  // selected and the label printed for it. Both stay empty for a skipped table.
  struct TableRef {
    AnsiString Shown;             // the name as reports give it
    AnsiString Sql;               // the table in SQL, quoted
    std::string Skipped;          // "a view" when it is not read
    std::vector<AnsiString> Key;  // key expressions: rowid, the primary key's columns
    std::vector<AnsiString> KeyNames;
  };

  std::unique_ptr<Dbtables::TQuery> Query(const std::string& Sql,
                                          const std::vector<AnsiString>& Params = {}) {
    return FDatabase.Query(Sql, Params);
  }

  std::vector<TableRef> AllTables() {
    std::vector<TableRef> refs;
    // Describe runs queries of its own while this one is still open, which works because each call
    // of Query returns a separate TQuery.
    for (auto q = FDatabase.AllTables(); !q->GetEof(); q->Next()) refs.push_back(Describe(*q));
    return refs;
  }

  TableRef NamedTable(const std::string& Name) { return Describe(*FDatabase.NamedTable(Name)); }

  TableRef Describe(Db::TDataSet& Row) {
    TableRef t;
    const AnsiString name = Row.FieldByName("NAME")->GetAsString();
    const std::string kind = Row.FieldByName("KIND")->GetAsString().str();
    if (FPostgres) {
      const AnsiString schema = Row.FieldByName("SCHEMA_NAME")->GetAsString();
      const bool visible = Row.FieldByName("VISIBLE")->GetAsBoolean();
      // The schema is shown only where the bare name would not find the table. The SQL below names
      // it in either case, so the scan does not depend on the search path.
      t.Shown = visible ? name : schema + "." + name;
      t.Sql = AnsiString(QuotedIdentifier(schema.str(), true) + "." +
                         QuotedIdentifier(name.str(), true));
      if (kind == "v") t.Skipped = "a view";
      if (kind == "m") t.Skipped = "a materialized view";
      if (kind == "f") t.Skipped = "a foreign table";
      // Whatever is neither an ordinary (r) nor a partitioned (p) table is skipped, so a kind not
      // listed above is not scanned by mistake.
      if (t.Skipped.empty() && kind != "r" && kind != "p") t.Skipped = "not a table";
      if (!t.Skipped.empty()) return t;
      const AnsiString oid = Row.FieldByName("ID")->GetAsString();
      // The index's column numbers are unnested with their ordinality and sorted by it, so the key
      // is shown in its declared order and not in that of the table's columns.
      auto key = Query(
          "SELECT a.attname AS NAME FROM pg_catalog.pg_index i CROSS JOIN LATERAL "
          "pg_catalog.unnest(i.indkey::pg_catalog.int2[]) WITH ORDINALITY AS k(attnum, n) "
          "JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
          "WHERE i.indrelid = CAST(:P0 AS pg_catalog.oid) AND i.indisprimary ORDER BY k.n",
          {oid});
      for (; !key->GetEof(); key->Next()) {
        t.KeyNames.push_back(key->FieldByName("NAME")->GetAsString());
        t.Key.push_back(AnsiString(QuotedIdentifier(t.KeyNames.back().str(), true)));
      }
      // Without a primary key the row's physical place has to identify it. A ctid is unique within
      // one partition only, hence the extra column for a partitioned table.
      if (t.Key.empty()) {
        // A partitioned table's rows are found by their partition and their place in it.
        if (kind == "p") {
          t.KeyNames.push_back("partition");
          t.Key.push_back("tableoid::pg_catalog.regclass::text");
        }
        t.KeyNames.push_back("ctid");
        t.Key.push_back("ctid::text");
      }
      return t;
    }
    t.Shown = name;
    t.Sql = AnsiString(QuotedIdentifier(name.str(), false));
    if (kind == "view") t.Skipped = "a view";
    if (kind == "virtual") t.Skipped = "a virtual table";
    if (!t.Skipped.empty()) return t;
    std::vector<AnsiString> columns, primaryKey;
    // SQLite gives pk as 0 for a column outside the key and 1, 2 and so on for its place in it, so
    // sorting by pk leaves primaryKey in key order. The names of all columns are kept for the
    // alias test below.
    auto info =
        Query("SELECT name AS NAME, pk AS PK FROM pragma_table_info(:P0) ORDER BY pk", {name});
    for (; !info->GetEof(); info->Next()) {
      columns.push_back(info->FieldByName("NAME")->GetAsString());
      if (info->FieldByName("PK")->GetAsInteger() > 0) primaryKey.push_back(columns.back());
    }
    if (Row.FieldByName("WITHOUT_ROWID")->GetAsInteger() == 0) {
      // The row's identity under a name no column hides.
      for (const char* alias : {"rowid", "_rowid_", "oid"}) {
        // A real column called rowid would hide the row's number, so the next alias is tried: a
        // table with such a column is read by _rowid_. The label stays "rowid" whichever is used.
        bool taken = false;
        for (const AnsiString& c : columns) taken = taken || SameText(c, alias);
        if (taken) continue;
        t.KeyNames.push_back("rowid");
        t.Key.push_back(alias);
        return t;
      }
    }
    // Reached for a WITHOUT ROWID table, or when real columns take all three aliases. If there is
    // no primary key either, Key stays empty and KeyText falls back to the row's number in the
    // scan.
    for (const AnsiString& c : primaryKey) {
      t.KeyNames.push_back(c);
      t.Key.push_back(AnsiString(QuotedIdentifier(c.str(), false)));
    }
    return t;
  }

  // Selects by the field's type, not by the declared one, so the check follows what the datasets
  // make of a column.
  static bool Checked(Db::TFieldType Type) {
    return Type == Db::ftBCD || Type == Db::ftCurrency || Type == Db::ftDate ||
           Type == Db::ftTime || Type == Db::ftDateTime;
  }

  // The SQL of the two text columns beside each checked column C: what the stored value is
  // (SQLite: its storage class, a REAL's round trip, a text's or blob's bytes; PostgreSQL: the
  // text of a value no field reads) and, for SQLite, a REAL's 17 significant digits, which read
  // back as the stored double.
  std::string Companions(const std::string& Column, Db::TFieldType Type) const {
    if (FPostgres) {
      // The result must be two expressions for any type, as VerifyTable finds its columns by
      // counting in threes; where there is nothing to add they are typed nulls.
      std::string text = "CAST(NULL AS text)";
      // NaN is caught too, because PostgreSQL orders it above all numbers and the comparison with
      // 1e15 is false. A null column yields null either way.
      if (Type == Db::ftBCD)
        text =
            "CASE WHEN abs(" + Column + ") < 1e15 THEN NULL ELSE CAST(" + Column + " AS text) END";
      else if (Type == Db::ftDate || Type == Db::ftDateTime)
        text = "CASE WHEN pg_catalog.isfinite(" + Column + ") THEN NULL ELSE CAST(" + Column +
               " AS text) END";
      return text + ", CAST(NULL AS text)";
    }
    // The first letter carries the storage class and the rest the content: the text abc arrives as
    // "tabc", an integer as "i". A REAL of 0.1 gives "r", but 0.1 + 0.2 gives "x", since its
    // 15-digit text 0.3 is another double.
    return "CASE typeof(" + Column + ") WHEN 'real' THEN CASE WHEN CAST(CAST(" + Column +
           " AS TEXT) AS REAL) = " + Column + " THEN 'r' ELSE 'x' END WHEN 'text' THEN 't' || " +
           Column + " WHEN 'blob' THEN 'b' || hex(" + Column + ") ELSE substr(typeof(" + Column +
           "), 1, 1) END, CASE WHEN typeof(" + Column + ") = 'real' THEN printf('%!.17g', " +
           Column + ") END";
  }

  void VerifyTable(const TableRef& Table) {
    std::vector<Db::TFieldType> types;
    std::vector<AnsiString> names;
    std::vector<int> precision, scale;
    {
      std::unique_ptr<Dbtables::TQuery> shape;
      try {
        // LIMIT 0 gives the fields and their types without reading a row. The block around it
        // releases this query before the scan starts.
        shape = Query("SELECT * FROM " + Table.Sql.str() + " LIMIT 0");
      } catch (const Sysutils::Exception& e) {
        throw Failure("cannot read " + ToTerminal(Table.Shown) + ": " + ToTerminal(e.Message));
      }
      Db::TFields& fields = *shape->GetFields();
      for (int i = 0; i < fields.GetCount(); ++i) {
        Db::TField* f = fields[i];
        if (!Checked(f->GetDataType())) continue;
        types.push_back(f->GetDataType());
        names.push_back(f->GetFieldName());
        // Only a BCD field has a precision and scale of its own. The zeros stored for the others
        // keep the four vectors in step and are not used in judging them.
        const auto* bcd = dynamic_cast<const Db::TBCDField*>(f);
        precision.push_back(bcd ? bcd->GetPrecision() : 0);
        scale.push_back(bcd ? bcd->GetSize() : 0);
      }
    }
    if (names.empty()) return;
    FColumns += names.size();
    std::string sql = "SELECT ";
    for (const AnsiString& k : Table.Key) sql += k.str() + ", ";
    // The select list is the key columns and then three for each checked column: the value, its
    // kind and a REAL's digits. With one key column, the third checked column starts at 1 + 2 * 3
    // = 7.
    for (std::size_t c = 0; c < names.size(); ++c) {
      const std::string column = QuotedIdentifier(names[c].str(), FPostgres);
      sql += (c ? ", " : "") + column + ", " + Companions(column, types[c]);
    }
    sql += " FROM " + Table.Sql.str();
    std::unique_ptr<Dbtables::TQuery> q;
    try {
      q = Query(sql);
    } catch (const Sysutils::Exception& e) {
      // A column whose name has characters Windows-1251 lacks reads as '?', which names none.
      throw Failure("cannot read " + ToTerminal(Table.Shown) + ": " + ToTerminal(e.Message));
    }
    Db::TFields& fields = *q->GetFields();
    const int first = static_cast<int>(Table.Key.size());
    // A name that lost characters on its way may be accepted by the engine and yet mean something
    // else. Comparing the type with the one found by SELECT * stops the scan when the two differ.
    for (std::size_t c = 0; c < names.size(); ++c)
      if (fields[first + static_cast<int>(c) * 3]->GetDataType() != types[c])
        throw Failure("cannot read " + ToTerminal(Table.Shown + "." + names[c]) +
                      " by its name as Windows-1251 gives it");
    Progress progress("rows of " + ToTerminal(Table.Shown) + " read");
    std::size_t rows = 0;
    for (; !q->GetEof(); q->Next()) {
      // Tested for each row, so a long scan can be stopped between rows; the exception also skips
      // the summary, which would describe an incomplete check.
      if (InterruptSignal()) throw Failure(InterruptText());
      ++rows;
      progress.Update(rows);
      for (std::size_t c = 0; c < names.size(); ++c) {
        const int at = first + static_cast<int>(c) * 3;
        const Column column{names[c], types[c], precision[c], scale[c]};
        // Filled by Reasons only when it finds something, so it is not to be read before the test
        // for empty reasons.
        std::string value;
        const std::string reasons =
            Reasons(column, *fields[at], *fields[at + 1], *fields[at + 2], value);
        if (reasons.empty()) continue;
        // Counts values, not reasons: a number with too many places and too many integer digits
        // adds 1.
        ++FFound;
        progress.Done();
        std::cout << VisibleText(ToTerminal(Table.Shown + "." + names[c])) << " ["
                  << VisibleText(KeyText(Table, fields, rows)) << "] " << VisibleText(value) << ": "
                  << reasons << "\n";
      }
    }
    FRows += rows;
  }

  struct Column {
    AnsiString Name;
    Db::TFieldType Type;
    int Precision;
    int Scale;
  };

  std::string KeyText(const TableRef& Table, Db::TFields& Fields, std::size_t Row) const {
    // The number is the place in this scan, which has no ORDER BY, so it need not be the same in
    // another run.
    if (Table.Key.empty()) return "row " + std::to_string(Row);
    std::string out;
    for (std::size_t k = 0; k < Table.Key.size(); ++k) {
      const Db::TField* f = Fields[static_cast<int>(k)];
      out += (k ? ", " : "") + ToTerminal(Table.KeyNames[k]) + " " +
             (f->IsNull() ? std::string("null") : ToTerminal(ValueText(*f)));
    }
    return out;
  }

  // A field's stored value exactly (a BCD value's digits); its text otherwise.
  static AnsiString ValueText(const Db::TField& Field) {
    // Without a readable value there are no digits to fetch, so the text the field displays is
    // used, markers included.
    if (Field.GetValueState() != Db::vsValue) return Field.GetDisplayText();
    // The digits are taken from the BCD itself because the field's text may be rounded or
    // formatted for display, which would hide the very places being reported.
    if (Field.InheritsFrom(Db::TBCDField::StaticClass())) {
      Bde::FMTBcd bcd{};
      char digits[Bde::MaxFMTBcdTextLength];
      if (Field.GetData(&bcd))
        return AnsiString(digits, static_cast<int>(Bde::FMTBCDToChars(bcd, digits)));
    }
    if (Field.InheritsFrom(Db::TFloatField::StaticClass())) {
      double v = 0;
      if (Field.GetData(&v)) return AnsiString(ShortestText(v));
    }
    return Field.GetAsString();
  }

  static std::string ShortestText(double Value) {
    char buffer[32];
    // Without a precision, to_chars writes the fewest digits that read back as the same double,
    // whatever the locale. That is at most 24 characters, so the buffer is large enough.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
  }

  static std::string FifteenDigits(double Value) {
    char buffer[32];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::general, 15);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
  }

  // Places (trailing zeros not counted) and integer digits (leading zeros not counted) of
  // plain decimal text.
  static void Count(const std::string& Text, int& Places, int& Integers) {
    // Traced for "-012.3400": the point is at 4 and the two last zeros are passed over, leaving 2
    // places; the whole part "-012" starts counting at the 1, so it has 2 integer digits. "0.50"
    // has 1 place and no integer digit.
    const std::size_t point = Text.find('.');
    std::size_t last = Text.size();
    if (point != std::string::npos)
      while (last > point + 1 && Text[last - 1] == '0') --last;
    Places = point == std::string::npos ? 0 : static_cast<int>(last - point - 1);
    const std::string whole = Text.substr(0, point);
    const std::size_t lead = whole.find_first_not_of("-0");
    Integers = lead == std::string::npos ? 0 : static_cast<int>(whole.size() - lead);
  }

  static std::string Plural(int N, const char* One, const char* Many) {
    return std::to_string(N) + " " + (N == 1 ? One : Many);
  }

  static std::string SqlQuoted(const std::string& Text) {
    std::string out = "'";
    for (char c : Text) {
      // An inner quote is doubled as in SQL, so it's is shown as 'it''s' and the end of the value
      // stays clear.
      if (c == '\'') out += '\'';
      out += c;
    }
    return out + "'";
  }

  // Why the current row's value of Column does not fit, or empty when it does; Value is set to
  // the stored value's text for the report.
  std::string Reasons(const Column& Column, const Db::TField& Field, const Db::TField& Kind,
                      const Db::TField& Real, std::string& Value) const {
    const std::string kind = Kind.IsNull() ? std::string() : Kind.GetAsString().str();
    // Stays 0 for PostgreSQL, whose Kind holds a value's text and no class letter; NaN must not be
    // taken for a storage class by its first letter.
    const char storage = FPostgres || kind.empty() ? 0 : kind[0];
    // A null fits any column. Stored text or a blob is not dismissed here even when the field says
    // null, because the engine knows that something is there.
    if (Field.IsNull() && storage != 't' && storage != 'b') return "";
    double real = 0;
    if (storage == 'r' || storage == 'x') {
      const std::string text = Real.GetAsString().str();
      // The 17 digits restore the stored double exactly, while the field has already gone through
      // the shorter text. from_chars reads them the same in any locale.
      std::from_chars(text.data(), text.data() + text.size(), real);
    }
    const bool number = Column.Type == Db::ftBCD || Column.Type == Db::ftCurrency;
    std::vector<std::string> reasons;
    const Db::TValueState state = Field.GetValueState();
    // The storage class explains why the field could not read the value, and the marker the user
    // sees is added in any case. For PostgreSQL, with no class, the marker is the sole reason.
    if (state == Db::vsUnreadable) {
      if (storage == 't')
        reasons.push_back(number ? "text that is no number" : "text that is no date or time");
      else if (storage == 'b')
        reasons.push_back("binary data");
      else if (Column.Type == Db::ftCurrency && (storage == 'r' || storage == 'i'))
        reasons.push_back("beyond the Currency range");
      reasons.push_back(std::string("shown as \"") + Db::UnreadableValueText + "\"");
    } else if (state == Db::vsOverflow) {
      reasons.push_back("more than 64 integer digits, shown as \"" +
                        std::string(Db::BcdOverflowText) + "\"");
    }
    if (storage == 'x' && std::isfinite(real))
      reasons.push_back("a REAL whose 15-digit text " + FifteenDigits(real) +
                        " reads back as another double");
    // Digits are counted just for numbers the field could read; a readable date or time has
    // nothing more to check here.
    if (state == Db::vsValue && number) {
      std::string digits;
      if (Column.Type == Db::ftBCD) {
        Bde::FMTBcd bcd{};
        char text[Bde::MaxFMTBcdTextLength];
        Field.GetData(&bcd);
        digits.assign(text, Bde::FMTBCDToChars(bcd, text));
        Currency money;
        // The BCD can hold more than Currency can, so a value may be read in full and still fail
        // this conversion, even when it fits its own precision and scale.
        if (!Bde::FMTBCDToCurr(bcd, money))
          reasons.push_back("beyond the Currency range, shown as \"" +
                            std::string(Db::BcdOverflowText) + "\"");
      } else {
        // The field holds money at its 4 places; a REAL's own digits tell what is stored.
        const double v = storage == 'r' || storage == 'x' ? real : Field.GetAsFloat();
        digits = FifteenDigits(v);
        // Written as a negated comparison so that NaN, for which each comparison is false, counts
        // as out of range as well.
        if (!(std::fabs(v) < 922337203685477.5807)) reasons.push_back("beyond the Currency range");
        Bde::FMTBcd bcd{};
        char text[Bde::MaxFMTBcdTextLength];
        // Brings text with an exponent, such as 1e-05, to the plain digits Count expects. If the
        // conversion fails, the text stays as it is.
        if (Bde::TextToFMTBCD(digits, bcd)) digits.assign(text, Bde::FMTBCDToChars(bcd, text));
      }
      int places = 0, integers = 0;
      Count(digits, places, integers);
      const int scale = Column.Type == Db::ftBCD ? Column.Scale : 4;
      if (places > scale)
        reasons.push_back(Plural(places, "place", "places") + ", more than the " +
                          (Column.Type == Db::ftBCD ? "column's scale, " + std::to_string(scale)
                                                    : std::string("4 of money")));
      // For DECIMAL(5,2) the room is 5 - 2 = 3 integer digits: 1234.5 has 4 and is reported,
      // though its single place fits. 1234.567 breaks both rules and gets both reasons.
      if (Column.Type == Db::ftBCD && integers > Column.Precision - Column.Scale)
        reasons.push_back(Plural(integers, "integer digit", "integer digits") + ", more than the " +
                          std::to_string(Column.Precision - Column.Scale) +
                          " of the column's precision " + std::to_string(Column.Precision) +
                          " and scale " + std::to_string(Column.Scale));
    }
    // Value is left untouched for a value that fits. Below, substr(1) removes the class letter
    // that Companions put in front.
    if (reasons.empty()) return "";
    // The stored value as it is: text quoted, a blob's bytes, a REAL's shortest text.
    if (storage == 't')
      Value = ToTerminal(AnsiString(SqlQuoted(kind.substr(1))));
    else if (storage == 'b')
      Value = "X'" + kind.substr(1) + "'";
    else if (storage == 'r' || storage == 'x')
      Value = ShortestText(real);
    else if (FPostgres && !kind.empty())
      Value = ToTerminal(AnsiString(kind));
    else
      Value = ToTerminal(ValueText(Field));

    std::string out;
    for (const std::string& r : reasons) out += (out.empty() ? "" : "; ") + r;
    return out;
  }

  // Must stay declared before FPostgres: members are initialized in this order, and FPostgres is
  // read from it.
  const ReadOnlyDatabase FDatabase;
  const bool FPostgres;
  std::size_t FColumns = 0;
  std::size_t FRows = 0;
  std::size_t FFound = 0;
};

}  // namespace

int RunVerify(const ParsedArguments& Args) {
  const std::string& database = Args.Positional(0);
  CheckDatabaseExists(database);
  // The first positional is the database, the others are table names; with none, the empty list
  // makes Run take all tables.
  const std::vector<std::string> tables(Args.Positionals().begin() + 1, Args.Positionals().end());
  CatchInterrupts();
  Verifier verifier(database);
  // A finding is not an error: the scan has run to its end and printed its summary, and just the
  // exit code tells a script that something does not fit.
  return verifier.Run(tables) > 0 ? ExitIncomplete : ExitOk;
}

}  // namespace cli
