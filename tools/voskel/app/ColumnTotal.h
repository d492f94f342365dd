// The total of one number column of a grid (--total): the stored values summed exactly, shown
// rounded as the column shows its values (or, with --raw, exact at any size), and whether the
// values as shown add up to the total as shown.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "LongDecimal.h"
#include "vcl/Db.h"

namespace cli {

class ColumnTotal {
 public:
  // UsageError (naming Name, as typed) unless Field is a number column.
  ColumnTotal(const Db::TField* Field, const std::string& Name, bool Raw, bool EditTexts);
  // Adds the current record's value; a null adds nothing.
  void Add(std::size_t Row);
  // The total's text in the framework's code page, as the column shows a value; Shown false
  // (and the marker text) when the total cannot be shown.
  AnsiString Text(bool& Shown) const;
  // A warning (in the terminal's encoding) when the values as shown do not add up to the total
  // as shown, or when a value could not be read; empty otherwise.
  std::string Warning() const;

 private:
  enum class Kind { Bcd, Float, Integer };
  // The rounding the column's text applies to a stored value, as successive roundings half away
  // from zero to these places; none when its places are not fixed (a double's 15 digits, a
  // scientific format).
  std::optional<std::vector<int>> ShownRounding() const;
  const AnsiString& Format() const;
  AnsiString FormatBcd(const LongDecimal& Value, bool& Shown) const;
  AnsiString FormatDouble(const LongDecimal& Value, bool& Shown) const;

  const Db::TField* FField;
  std::string FName;  // as the user typed it
  Kind FKind;
  bool FRaw;
  bool FEditTexts;
  std::optional<std::vector<int>> FRounding;
  LongDecimal FTotal;
  LongDecimal FShown;              // of the values rounded as shown
  std::size_t FUnreadableRow = 0;  // the first row whose value cannot be read, 1-based
};

// The places a number format shows after the decimal point ('0' and '#' after the '.' of its
// first section); none for a scientific format.
std::optional<int> FormatPlaces(const std::string& Format);

}  // namespace cli
