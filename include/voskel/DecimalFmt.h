/// \file
/// fmt support for Decimal: fmt::format("{}", d). Include it where {fmt} is available; the
/// library itself does not need {fmt}.
///
///   {}        the text of operator AnsiString:            1.50 -> "1.5",  2.0000 -> "2"
///   {:p}      every place of the precision (ToString):    1.50 -> "1.50", 2.0000 -> "2.0000"
///   {:>8}     fill, alignment and width as for a string:  "     1.5";  {:*<8p} -> "1.50****"
///
/// The separator is DecimalSeparator, as in operator AnsiString. A width taken from an argument
/// together with p needs explicit argument indexes: fmt::format("{0:{1}p}", d, 8).
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <type_traits>

#include "vcl/Money.h"
#include "vcl/SysUtilsBase.h"
#include "voskel/Decimal.h"

namespace fmt {

template <>
struct formatter<Voskel::Decimal> : formatter<string_view> {
  template <typename ParseContext>
  constexpr auto parse(ParseContext& Context) -> decltype(Context.begin()) {
    // The format specifier ends at the brace that closes it, past the braces of a width argument.
    auto End = Context.begin();
    for (int Depth = 0; End != Context.end() && (*End != '}' || Depth-- > 0); ++End)
      if (*End == '{') ++Depth;
    if (End == Context.begin() || *(End - 1) != 'p')
      return fmt::formatter<fmt::string_view>::parse(Context);
    // The string's own specifier without the p: parsed on its own, the rest left to the caller.
    FPadded = true;
    const fmt::string_view Text(&*Context.begin(),
                                static_cast<std::size_t>(End - 1 - Context.begin()));
#if defined(__cpp_lib_is_constant_evaluated)
    // The check of a format string at compile time cannot look up a width argument from a
    // specifier parsed apart; the same specifier is parsed again, in full, when the text is
    // formatted.
    if (std::is_constant_evaluated())
      for (const char C : Text)
        if (C == '{') return End;
#endif
    fmt::format_parse_context Inner(Text);
    if (fmt::formatter<fmt::string_view>::parse(Inner) != Inner.end())
      throw fmt::format_error("invalid format specifier for Decimal");
    return End;
  }

  template <typename FormatContext>
  auto format(const Voskel::Decimal& Value, FormatContext& Context) const
      -> decltype(Context.out()) {
    // The text of ToString or of operator AnsiString, written on the stack: no string is made.
    char Text[System::Money::MaxText];
    const char* End = System::Money::Write(Text, Value.GetRaw(), Sysutils::DecimalSeparator,
                                           FPadded ? Value.GetPrecision() : 0);
    return fmt::formatter<fmt::string_view>::format(
        fmt::string_view(Text, static_cast<std::size_t>(End - Text)), Context);
  }

 private:
  bool FPadded = false;
};

}  // namespace fmt
