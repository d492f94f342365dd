// Printing a dataset's records as a grid: the display texts (or edit texts) of its visible
// fields, in an aligned table or as CSV.
#pragma once

#include <iosfwd>

#include "vcl/Db.h"

namespace cli {

struct GridOptions {
  bool Csv = false;
  bool EditTexts = false;
};

// Prints every record from the current one to the end, with a counter on stderr for long reads.
// Table rows are gathered first (the columns need their widths); CSV rows stream.
void PrintRecords(Db::TDataSet& DataSet, const GridOptions& Options, std::ostream& Out);
// Prints only the current record.
void PrintCurrentRecord(Db::TDataSet& DataSet, const GridOptions& Options, std::ostream& Out);

}  // namespace cli
