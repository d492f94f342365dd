// voskel schema: the tables and views, and a table's columns as the datasets open them, with
// what a TDecimalTable can edit and which old values its writes compare; the file never changes.
#include <gtest/gtest.h>

#include "VoskelRun.h"
#include "vcl/DBTables.h"

namespace e2e {
namespace {

// One fixture serves three runs of the command: the bare list, three named objects, and a name
// that does not exist. The checks are EXPECTs, so a mismatch in one run still lets the later ones
// report.
TEST(Schema, ListsTablesAndColumnsAsTheDatasetsOpenThem) {
  ShopDatabase db;
  // The fixture already holds INVOICES, which V reads. V stands for an object that cannot be
  // edited, and NK for a table without a primary key that also has a blob column.
  for (const char* sql : {"create view V as select ID, AMOUNT from INVOICES",
                          "create table NK (A decimal(10,2), B blob)"}) {
    Dbtables::TQuery q(nullptr);
    q.SetDatabaseName(db.File().c_str());
    q.GetSQL()->SetText(sql);
    q.ExecSQL();
  }
  // Taken after the two creates, because those change the file themselves; from here on only
  // schema runs touch it.
  const std::string before = ReadFileBytes(db.File());
  const RunResult list = RunVoskel({"schema", db.File()});
  EXPECT_EQ(list.ExitCode, 0) << list.Err;
  // Rows come in name order, not creation order: NK precedes V although V was made first. A column
  // is as wide as its longest cell, so NAME gets 9 dashes for CUSTOMERS.
  EXPECT_EQ(list.Out,
            "NAME       KIND   EDITABLE\n"
            "---------  -----  "
            "-------------------------------------------------------------------------------\n"
            "CUSTOMERS  table  yes\n"
            "INVOICES   table  yes\n"
            "NK         table  yes\n"
            "V          view   no: Cannot modify a read-only dataset (V is a view without INSTEAD "
            "OF triggers)\n"
            "(4 rows)\n");
  // The lower-case argument checks that names match regardless of case, since the heading expected
  // below is INVOICES.
  const RunResult tables = RunVoskel({"schema", db.File(), "invoices", "NK", "V"});
  EXPECT_EQ(tables.ExitCode, 0) << tables.Err;
  // The key column ID is compared in all modes, while other INVOICES columns drop out when only
  // the key is used. NK has no key, so A is compared in all modes and blob B in none. V still gets
  // its field types, such as 12 and 4 from DECIMAL(12,4), but no update modes.
  EXPECT_EQ(
      tables.Out,
      "INVOICES: table\n"
      "COLUMN        TYPE           FIELD           PRECISION  SCALE  KEY  UPDATE MODES\n"
      "------------  -------------  --------------  ---------  -----  ---  "
      "--------------------------\n"
      "ID            INTEGER        TLargeintField                      1  all\n"
      "CUSTOMER_ID   INTEGER        TLargeintField                         upWhereAll, "
      "upWhereChanged\n"
      "ISSUED        DATE           TDateField                             upWhereAll, "
      "upWhereChanged\n"
      "AMOUNT        DECIMAL(12,4)  TDecimalField          12      4       upWhereAll, "
      "upWhereChanged\n"
      "LEDGER_TOTAL  NUMERIC(30,4)  TDecimalField          30      4       upWhereAll, "
      "upWhereChanged\n"
      "SHIPPING      MONEY          TCurrencyField                         upWhereAll, "
      "upWhereChanged\n"
      "WEIGHT_KG     REAL           TFloatField                            upWhereAll, "
      "upWhereChanged\n"
      "NOTE          VARCHAR(60)    TStringField                           upWhereAll, "
      "upWhereChanged\n"
      "(8 rows)\n"
      "A row is found by its primary key (ID); UpdateMode names the other old values an UPDATE "
      "or DELETE compares.\n"
      "\n"
      "NK: table\n"
      "COLUMN  TYPE           FIELD          PRECISION  SCALE  KEY  UPDATE MODES\n"
      "------  -------------  -------------  ---------  -----  ---  ------------\n"
      "A       decimal(10,2)  TDecimalField         10      2       all\n"
      "B       BLOB           TBlobField                            none\n"
      "(2 rows)\n"
      "No primary key: a row is found by all its old values, whatever UpdateMode says.\n"
      "\n"
      "V: view\n"
      "COLUMN  TYPE           FIELD           PRECISION  SCALE  KEY  UPDATE MODES\n"
      "------  -------------  --------------  ---------  -----  ---  ------------\n"
      "ID      INTEGER        TLargeintField\n"
      "AMOUNT  DECIMAL(12,4)  TDecimalField          12      4\n"
      "(2 rows)\n"
      "A TDecimalTable cannot edit it (no: Cannot modify a read-only dataset (V is a view "
      "without INSTEAD OF triggers)).\n");
  const RunResult missing = RunVoskel({"schema", db.File(), "NOPE"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_EQ(missing.Err, "voskel: no table named NOPE\n");
  // Covers all three runs, including the failed lookup.
  EXPECT_EQ(ReadFileBytes(db.File()), before);
}

}  // namespace
}  // namespace e2e
