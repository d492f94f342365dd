/// \file
/// TDecimalField: a BCD field that rounds every value it hands out or takes in as a Currency or a
/// Decimal to Precision decimal places (0 to 4, default 2), half away from zero.
///
/// The value stays where the dataset keeps it, with all its digits; the field rounds on the way
/// out and on the way in and never rewrites a stored value on its own. At precision 2:
///   stored 1.2345       GetAsCurrency 1.23, GetAsDecimal 1.23 (precision 2), GetAsString "1.23"
///                       after SetPrecision(4): 1.2345 again
///   SetAsCurrency(1.2350)  stores 1.24;  -1.2350 -> -1.24;  0.0049 -> 0
///   SetAsDecimal(Decimal("1.2345", 4))  stores 1.23: the field's precision counts, not d's
///   stored 1.234951 (six places)  GetAsCurrency 1.23: a value is rounded once, at Precision,
///                       never first to four places (which would give 1.2350 and then 1.24);
///                       SetAsString("1.234951") and SetAsFloat(1.234951) store 1.23 likewise
///   null                GetAsCurrency 0, GetAsString "0", GetDisplayText/GetEditText ""
///
/// Texts (GetDisplayText is GetText(.., true), GetEditText GetText(.., false)):
///   null                          ""
///   beyond the Currency range     "BCD Overflow", display and edit alike, no exception
///   a format applies              FormatCurr(format, stored value), NOT rounded to Precision; the
///                                 edit text uses EditFormat, or DisplayFormat when it is empty
///   no format, Currency set       CurrToStrF(value rounded, ffCurrency for display / ffFixed for
///                                 edit, CurrencyDecimals as it is at the call)
///   no format, Currency clear     CurrToStrF(value rounded, ffGeneral, 0)
///
/// Accessors reach each other through the virtual operations, so a further subclass's
/// GetAsCurrency or SetAsCurrency takes effect in GetAsString, the default texts and SetAsDecimal;
/// the reads and writes of the value itself go straight to TBCDField's implementation.
///
/// Errors
///   SetPrecision above 4      Exception "Неправильная точность." (Windows-1251); the precision
///                             stays. A stored form with Precision = 7 fails to load with it.
///   rounding past the limit   a stored value within half a step of the Currency limit whose
///                             rounding leaves the Currency range (922337203685477.58 at
///                             precision 0 or 1): GetAsCurrency, GetAsDecimal, GetAsString and
///                             SetAsCurrency raise EIntOverflow; the default display and edit
///                             texts read "BCD Overflow"
///   beyond the Currency range GetAsCurrency and the accessors built on it raise the platform's
///                             EDatabaseError; the texts read "BCD Overflow"
///
/// Precision here is the number of decimals kept. It hides TBCDField's Precision (the column's
/// total digits), which the dataset still sets through TBCDField::SetPrecision.
#pragma once

#include "vcl/Classes.h"
#include "vcl/Db.h"
#include "voskel/Decimal.h"
#include "voskel/Export.h"

namespace Decimalfield {

// The units this one uses, named unqualified here as framework code names them.
using namespace System;
using namespace Sysutils;
using namespace Classes;
using namespace Db;

class VOSKEL_API TDecimalField : public Db::TBCDField {
  VCL_DECLARE_CLASS(TDecimalField)
 public:
  explicit TDecimalField(Classes::TComponent* AOwner);
  ~TDecimalField() override;

  /// Decimal places kept, 0 to 4. Published, declared default 2.
  unsigned int GetPrecision() const noexcept { return FPrecision; }
  /// Raises the precision Exception above 4 (an unsigned comparison), leaving the precision as it
  /// was. Acts on later reads and writes only.
  void SetPrecision(unsigned int Value);

  /// The stored value rounded to the precision; zero when the field has no value.
  Currency GetAsCurrency() const override;
  /// Rounds Value to the precision, then stores it through TBCDField::SetAsCurrency.
  void SetAsCurrency(Currency Value) override;
  /// CurrToStr of the virtual GetAsCurrency: "0" for a field without a value.
  AnsiString GetAsString() const override;
  /// A double or a text is rounded once, at the precision, and stored through the virtual
  /// SetAsCurrency; through a Currency it would first be rounded to four places (1.234951 at
  /// precision 2 would become 1.2350 and then 1.24). Text is read as StrToCurr reads it, with the
  /// same errors; an empty text clears the field.
  void SetAsFloat(double Value) override;
  void SetAsString(const AnsiString& Value) override;

  /// A Decimal of the field's precision holding the stored value rounded to it; a zero Decimal of
  /// that precision when the field has no value.
  Voskel::Decimal GetAsDecimal() const;
  /// Hands Value's raw value to the virtual SetAsCurrency: rounded to the field's precision.
  void SetAsDecimal(Voskel::Decimal Value);

 protected:
  void GetText(AnsiString& Text, bool DisplayText) const override;

 private:
  /// The stored value in ten-thousandths, ready to be rounded to the precision; false when the
  /// field has no value.
  bool GetStoredValue(Currency& Value) const;

  unsigned int FPrecision;
};

/// Registers TDecimalField by name and with the design host, without a palette button.
VOSKEL_API void Register();

}  // namespace Decimalfield

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace Decimalfield;
#endif
