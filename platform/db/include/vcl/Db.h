// The Db unit: field types, field objects, field definitions and the dataset with its record
// buffers, navigation and editing. The engines behind datasets (SQLite, PostgreSQL) are internal
// to the library; applications reach them through the datasets of DBTables.h.
//
// Each record's values live in a record buffer owned by the dataset; a field keeps no copy of
// its value, it reads and writes the dataset's active record (GetData/SetData). A BCD value is
// held there as one FMTBcd record (see Bde.h).
//
// Virtual accessors follow the framework: a subclass may override any of them and call the base
// implementation directly (TBCDField::SetAsCurrency(v)). Which accessors call which virtual ones
// is stated at each class below, so an override in a further subclass takes effect there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Bde.h"
#include "vcl/Callable.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "vcl/System.h"
#include "vcl/TypInfo.h"
#include "vcl/Variant.h"

namespace Db {

// The units this one uses, named unqualified here as framework code names them.
using namespace System;
using namespace Sysutils;
using namespace Classes;
using namespace Typinfo;
using namespace Bde;

// An error of a dataset or of the engine behind it. Beside the message, an engine's error says
// what the engine called it, for callers that decide by the kind of failure rather than by text.
class EDatabaseError : public Sysutils::Exception {
  using inherited = Sysutils::Exception;

 public:
  using inherited::inherited;
  EDatabaseError(const AnsiString& Msg, int Code, const AnsiString& State);

  int ErrorCode = 0;    // SQLite's extended result code (SQLITE_CONSTRAINT_PRIMARYKEY), else 0
  AnsiString SqlState;  // PostgreSQL's five-character SQLSTATE ("23505"), else empty
  // Where the engine places the error in the statement's text (a syntax error, say), 1 for its
  // first character; 0 when it names no place. A TQuery's error counts in its SQL as written.
  int ErrorPosition = 0;
};

// Raises EDatabaseError; with a named Component the message reads "Name: Message".
[[noreturn]] void DatabaseError(const AnsiString& Message,
                                const Classes::TComponent* Component = nullptr);
// Raises Error again, its codes kept, with a named Component before its message as above.
[[noreturn]] void DatabaseError(const EDatabaseError& Error, const Classes::TComponent* Component);

// The framework's order (ftBCD is 8); ftFixedChar, ftWideString and ftLargeint follow ftCursor
// as in the framework's later releases, for 64-bit integer columns.
enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint
};

// "String", "BCD", "Largeint", ...: the name used in messages.
VCLDB_API AnsiString FieldTypeName(TFieldType FieldType);

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields };

// Which old values an UPDATE or DELETE compares to find its row, so that a row another user
// changed meanwhile is reported rather than overwritten: every column, the key and the columns
// the edit changes, or the key alone.
enum TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };

// Days since 1899-12-30; the fraction is the time of day.
typedef double TDateTime;

class TDataSet;
class TField;
class TFields;
class TFieldDefs;
typedef System::TMetaClass* TFieldClass;

typedef System::TCallable<void(TField* Sender, AnsiString& Text, bool DisplayText)>
    TFieldGetTextEvent;

// What the active record holds for a field. A read never fails for one stored value: a value
// the field cannot hold is kept as a state of its own, its display and edit texts are a marker
// and its getters raise EDatabaseError.
//   vsOverflow    a number with more than 64 integer digits (10^64, a REAL 1e200 in an SQLite
//                 DECIMAL column): "BCD Overflow", as for a BCD value beyond the Currency range
//   vsUnreadable  NaN, an infinity, an impossible date ('2024-13-45', PostgreSQL's 'infinity'),
//                 text that is no value of the column's type: UnreadableValueText
// A number with more places than a BCD record holds (1e-100) is no such value: it is read cut
// to the 63 places a record holds, so that it reads correctly rounded at the column's scale.
enum TValueState { vsNull, vsValue, vsOverflow, vsUnreadable };
constexpr const char* BcdOverflowText = "BCD Overflow";
constexpr const char* UnreadableValueText = "Invalid Value";
typedef System::TCallable<void(TField* Sender, const AnsiString& Text)> TFieldSetTextEvent;
typedef System::TCallable<void(TDataSet* DataSet)> TDataSetNotifyEvent;

namespace Engine {
class TCursor;
struct TRecordBuffer;
}  // namespace Engine

// One column of a dataset as a field object. Published: FieldName, DisplayLabel, DisplayWidth,
// Visible (default True), ReadOnly, Required (default False); Size in the classes it applies to.
//
// Base behaviour: every As... accessor raises EDatabaseError ("Cannot access field 'X' as type
// Y") unless a subclass provides it; GetAsCurrency defaults to the virtual GetAsFloat, GetText
// to the virtual GetAsString, SetEditText to SetAsString, GetAsVariant/SetAsVariant to the typed
// accessors of the class.
class VCLDB_API TField : public Classes::TComponent {
  VCL_DECLARE_CLASS(TField)
 public:
  explicit TField(Classes::TComponent* AOwner);
  ~TField() override;

  const AnsiString& GetFieldName() const noexcept { return FFieldName; }
  void SetFieldName(const AnsiString& Value);
  // The label set, or the field name when none is.
  AnsiString GetDisplayLabel() const;
  void SetDisplayLabel(const AnsiString& Value);
  // The width set, or a width that suits the type when none is (0 stored).
  int GetDisplayWidth() const;
  void SetDisplayWidth(int Value);
  bool GetVisible() const noexcept { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  bool GetReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool GetRequired() const noexcept { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  int GetSize() const noexcept { return FSize; }
  // Checked by CheckTypeSize; only while the dataset is closed.
  void SetSize(int Value);

  TFieldType GetDataType() const noexcept { return FDataType; }
  // Bytes GetData writes (for an unbounded string: the current value's length plus one).
  virtual int GetDataSize() const;
  // 1-based column number while the dataset is open, 0 otherwise.
  int GetFieldNo() const noexcept { return FFieldNo; }
  TDataSet* GetDataSet() const noexcept { return FDataSet; }
  // Moves the field into DataSet's Fields (or out of any, for null); the datasets involved must
  // be closed.
  void SetDataSet(TDataSet* DataSet);
  bool GetCanModify() const;

  // Copies the value from the dataset's active record into Buffer and returns true, or returns
  // false when the value is null, the dataset is closed or has no current record. A BCD field
  // writes one FMTBcd, a string field its bytes and a NUL, see each class.
  bool GetData(void* Buffer) const;
  // Stores the value in Buffer (the layout GetData writes) into the active record; null makes the
  // value null. Raises EDatabaseError unless the dataset is in edit or insert mode and the field
  // can be modified.
  void SetData(const void* Buffer);
  bool IsNull() const;
  TValueState GetValueState() const noexcept;
  // What became of the active record's text on its way from the database: tlNone, or '?' stands
  // in it for characters the framework's code page lacks (tlMissingCharacter) or for bytes that
  // were no UTF-8 (tlNotUtf8). Until the field is assigned, a Post leaves such a stored text as
  // it is.
  Sysutils::TTextLoss GetTextLoss() const noexcept;
  // For a text whose loss is tlMissingCharacter: the engine's own text in UTF-8, every
  // character kept; false for any other value.
  bool GetEngineText(std::string& Utf8) const;
  // Sets the field to a UTF-8 text, every character kept where the engine stores UTF-8: the
  // field then reads with '?' for what the code page lacks, and a Post writes the text whole.
  // False, with nothing set, where the engine's encoding cannot hold the text (or it is no
  // UTF-8). EDatabaseError as SetAsString raises it.
  bool SetEngineText(const std::string& Utf8);
  virtual void Clear();

  virtual Currency GetAsCurrency() const;
  virtual void SetAsCurrency(Currency Value);
  virtual AnsiString GetAsString() const;
  virtual void SetAsString(const AnsiString& Value);
  virtual double GetAsFloat() const;
  virtual void SetAsFloat(double Value);
  virtual int GetAsInteger() const;
  virtual void SetAsInteger(int Value);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBoolean(bool Value);
  virtual TDateTime GetAsDateTime() const;
  virtual void SetAsDateTime(TDateTime Value);
  virtual Variant GetAsVariant() const;
  // Null or Unassigned clears the value; otherwise the value goes to the typed setter.
  virtual void SetAsVariant(const Variant& Value);

  // DisplayText: OnGetText(this, Text, true) when assigned, else GetText(Text, true); the
  // marker text for a value in state vsOverflow or vsUnreadable.
  AnsiString GetDisplayText() const;
  // Text (the edit text): OnGetText(this, Text, false) when assigned, else GetText(Text, false);
  // the marker as for DisplayText.
  AnsiString GetEditText() const;
  // OnSetText when assigned, else the virtual SetText.
  void SetEditText(const AnsiString& Value);

  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

  // A field nested in a dataset in a stored form joins that dataset.
  bool HasParent() const override { return true; }
  Classes::TComponent* GetParentComponent() const override;
  void SetParentComponent(Classes::TComponent* Value) override;

 protected:
  virtual void GetText(AnsiString& Text, bool DisplayText) const;
  virtual void SetText(const AnsiString& Text);
  // SetAsVariant's target for a value that is not Null: by default the typed setter of the
  // variant's type; each field class converts to its own type.
  virtual void SetVarValue(const Variant& Value);
  virtual void CheckTypeSize(int Value) const;
  virtual int DefaultDisplayWidth() const { return 10; }
  void SetDataType(TFieldType Value) noexcept { FDataType = Value; }
  [[noreturn]] void AccessError(const char* TypeName) const;
  // Messages name the field: "Field 'AMOUNT' ...".
  [[noreturn]] void FieldError(const AnsiString& Message) const;

  // A fixed-size value's bytes in the active record (the layout GetData writes; for ftCurrency
  // the Currency's Val, which GetData gives as a double), or null when the value is null or there
  // is no record; valid until the dataset moves or changes.
  const void* GetDataPointer() const;
  // A BCD value in the active record, false when it is null or there is no record: Bcd points at
  // its FMTBcd (as GetDataPointer), or is null where a forward-only read left the value as Raw
  // ten-thousandths exactly, its record not made yet. Valid until the dataset moves or changes.
  bool GetBcdData(const Bde::FMTBcd*& Bcd, std::int64_t& Raw) const;
  // Stores an ftCurrency value exactly, where SetData takes a double.
  void SetCurrencyData(Currency Value);
  // Variable-length values (strings, blobs) of the active record.
  bool GetStringData(std::string& Value) const;
  void SetStringData(const std::string* Value);

 private:
  friend class TDataSet;

  AnsiString FFieldName;
  AnsiString FDisplayLabel;
  int FDisplayWidth = 0;
  bool FVisible = true;
  bool FReadOnly = false;
  bool FRequired = false;
  int FSize = 0;
  TFieldType FDataType = ftUnknown;
  int FFieldNo = 0;
  TDataSet* FDataSet = nullptr;
};

// Strings (ftString). Size (default 20, published) is the declared length, or 0 for text of
// unbounded length. GetData writes at most Size bytes and a NUL (for Size 0 the whole value and a
// NUL: ask GetDataSize first). AsString of a null field is ''; SetAsString stores the text as it
// is (an empty text is an empty string, not null). AsInteger/AsFloat/AsCurrency/AsBoolean read
// the text strictly.
class VCLDB_API TStringField : public TField {
  VCL_DECLARE_CLASS(TStringField)
 public:
  explicit TStringField(Classes::TComponent* AOwner);
  int GetDataSize() const override;
  AnsiString GetAsString() const override;
  void SetAsString(const AnsiString& Value) override;
  int GetAsInteger() const override;
  void SetAsInteger(int Value) override;
  double GetAsFloat() const override;
  void SetAsFloat(double Value) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrency(Currency Value) override;
  bool GetAsBoolean() const override;
  void SetAsBoolean(bool Value) override;
  Variant GetAsVariant() const override;

 protected:
  void SetVarValue(const Variant& Value) override;
  void CheckTypeSize(int Value) const override;
  int DefaultDisplayWidth() const override;
};

// Base of the numeric fields: DisplayFormat and EditFormat (published), used by GetText through
// FormatFloat or FormatCurr; an empty EditFormat falls back to DisplayFormat.
class VCLDB_API TNumericField : public TField {
  VCL_DECLARE_CLASS(TNumericField)
 public:
  explicit TNumericField(Classes::TComponent* AOwner);
  const AnsiString& GetDisplayFormat() const noexcept { return FDisplayFormat; }
  void SetDisplayFormat(const AnsiString& Value) { FDisplayFormat = Value; }
  const AnsiString& GetEditFormat() const noexcept { return FEditFormat; }
  void SetEditFormat(const AnsiString& Value) { FEditFormat = Value; }

 protected:
  // The format GetText uses: DisplayFormat for display, else EditFormat or DisplayFormat.
  const AnsiString& TextFormat(bool DisplayText) const noexcept;

 private:
  AnsiString FDisplayFormat;
  AnsiString FEditFormat;
};

// 32-bit integers (ftInteger); GetData writes an int32. AsFloat/AsCurrency/AsString/AsVariant
// read the stored value directly; SetAsFloat, SetAsCurrency and SetAsString round to the nearest
// integer (ties to even for floats, half away from zero for Currency) and go through the virtual
// SetAsInteger, which raises EDatabaseError outside the field's range. AsString of null is ''.
// GetText: FormatFloat with the format, else the integer's text.
class VCLDB_API TIntegerField : public TNumericField {
  VCL_DECLARE_CLASS(TIntegerField)
 public:
  explicit TIntegerField(Classes::TComponent* AOwner);
  int GetAsInteger() const override;
  void SetAsInteger(int Value) override;
  double GetAsFloat() const override;
  void SetAsFloat(double Value) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrency(Currency Value) override;
  AnsiString GetAsString() const override;
  void SetAsString(const AnsiString& Value) override;
  Variant GetAsVariant() const override;
  bool GetValue(int& Value) const;

 protected:
  void SetVarValue(const Variant& Value) override;
  TIntegerField(Classes::TComponent* AOwner, TFieldType Type, int MinValue, int MaxValue);
  void GetText(AnsiString& Text, bool DisplayText) const override;
  int DefaultDisplayWidth() const override { return 11; }

 private:
  int FMinValue;
  int FMaxValue;
};

// 16-bit integers (ftSmallint); GetData writes an int16.
class VCLDB_API TSmallintField : public TIntegerField {
  VCL_DECLARE_CLASS(TSmallintField)
 public:
  explicit TSmallintField(Classes::TComponent* AOwner);

 protected:
  int DefaultDisplayWidth() const override { return 6; }
};

// 64-bit integers (ftLargeint); GetData writes an int64. AsInteger raises EDatabaseError when
// the value does not fit 32 bits.
class VCLDB_API TLargeintField : public TNumericField {
  VCL_DECLARE_CLASS(TLargeintField)
 public:
  explicit TLargeintField(Classes::TComponent* AOwner);
  std::int64_t GetAsLargeInt() const;
  void SetAsLargeInt(std::int64_t Value);
  int GetAsInteger() const override;
  void SetAsInteger(int Value) override;
  double GetAsFloat() const override;
  void SetAsFloat(double Value) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrency(Currency Value) override;
  AnsiString GetAsString() const override;
  void SetAsString(const AnsiString& Value) override;
  Variant GetAsVariant() const override;
  bool GetValue(std::int64_t& Value) const;

 protected:
  void SetVarValue(const Variant& Value) override;
  void GetText(AnsiString& Text, bool DisplayText) const override;
  int DefaultDisplayWidth() const override { return 15; }
};

// Booleans (ftBoolean); GetData writes one byte, 0 or 1. AsString is "True"/"False" ('' for
// null); SetAsString takes True/False, T/F, Yes/No, Y/N, 1/0 in any case, '' clears.
class VCLDB_API TBooleanField : public TField {
  VCL_DECLARE_CLASS(TBooleanField)
 public:
  explicit TBooleanField(Classes::TComponent* AOwner);
  bool GetAsBoolean() const override;
  void SetAsBoolean(bool Value) override;
  AnsiString GetAsString() const override;
  void SetAsString(const AnsiString& Value) override;
  int GetAsInteger() const override;
  void SetAsInteger(int Value) override;
  Variant GetAsVariant() const override;

 protected:
  void SetVarValue(const Variant& Value) override;
  int DefaultDisplayWidth() const override { return 5; }
};

// Doubles (ftFloat); GetData writes a double. Precision (published, default 15) is the
// significant digits of the default text. Currency (published, default False) selects monetary
// default texts. AsCurrency converts the double (EInvalidOp beyond the Currency range); the
// setters go through the virtual SetAsFloat. GetText: FormatFloat with the format, else
// FloatToStrF(ffCurrency display / ffFixed edit with CurrencyDecimals) when Currency is set,
// else FloatToStrF(ffGeneral, Precision, 0).
class VCLDB_API TFloatField : public TNumericField {
  VCL_DECLARE_CLASS(TFloatField)
 public:
  explicit TFloatField(Classes::TComponent* AOwner);
  bool GetCurrency() const noexcept { return FCurrency; }
  void SetCurrency(bool Value) { FCurrency = Value; }
  int GetPrecision() const noexcept { return FPrecision; }
  void SetPrecision(int Value);

  double GetAsFloat() const override;
  void SetAsFloat(double Value) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrency(Currency Value) override;
  int GetAsInteger() const override;
  void SetAsInteger(int Value) override;
  AnsiString GetAsString() const override;
  void SetAsString(const AnsiString& Value) override;
  Variant GetAsVariant() const override;
  bool GetValue(double& Value) const;

 protected:
  void SetVarValue(const Variant& Value) override;
  TFloatField(Classes::TComponent* AOwner, TFieldType Type, bool IsCurrency);
  void GetText(AnsiString& Text, bool DisplayText) const override;
  int DefaultDisplayWidth() const override { return 10; }

 private:
  bool FCurrency = false;
  int FPrecision = 15;
};

// Money (ftCurrency): MONEY columns, a TFloatField with Currency set by default. The record
// holds the exact Currency, as the engine stored it; GetData writes it as a double, and AsFloat
// and SetAsFloat go through doubles, while AsCurrency, AsString, the texts and AsVariant are
// exact (a PostgreSQL money of 123456789012345.63 reads and writes as that). SetAsString reads
// the text exactly, rounding places beyond four half away from zero.
class VCLDB_API TCurrencyField : public TFloatField {
  VCL_DECLARE_CLASS(TCurrencyField)
 public:
  explicit TCurrencyField(Classes::TComponent* AOwner);
  Currency GetAsCurrency() const override;
  void SetAsCurrency(Currency Value) override;
  AnsiString GetAsString() const override;
  void SetAsString(const AnsiString& Value) override;
  Variant GetAsVariant() const override;

 protected:
  void SetVarValue(const Variant& Value) override;
  void GetText(AnsiString& Text, bool DisplayText) const override;

 private:
  bool GetCurrencyValue(Currency& Value) const;
};

// BCD numbers (ftBCD): DECIMAL and NUMERIC columns. The record holds one FMTBcd; GetData writes
// it. Size (published, default 4) is the scale, Precision (published, default 0 = as the column
// says) the total digits, Currency (published, default False) selects monetary default texts.
//
// How the accessors meet:
//   GetValue(c)        reads the record into c (exact to 4 places, beyond them rounded half away
//                      from zero); false and c untouched when null; EDatabaseError when the value
//                      does not fit a Currency.
//   GetAsCurrency      GetValue, 0 when null.
//   GetAsFloat         the virtual GetAsCurrency, as a double.
//   GetAsInteger       the virtual GetAsCurrency, rounded half away from zero (EDatabaseError
//                      outside 32 bits).
//   GetAsString        GetValue, then CurrToStr; '' when null (not through GetAsCurrency).
//   GetAsVariant       GetValue: a varCurrency, or Null.
//   GetText            GetData into an FMTBcd: '' when null; FMTBCDToCurr, "BCD Overflow" when
//                      it fails; a non-empty format goes through FormatCurr; otherwise with
//                      Currency set CurrToStrF(ffCurrency display / ffFixed edit,
//                      CurrencyDecimals), without it CurrToStrF(ffGeneral, 0).
//   SetAsCurrency      stores the value exactly (CurrToFMTBCD with 32 digits, 4 places).
//   SetAsFloat/SetAsInteger/SetAsVariant   convert, then the virtual SetAsCurrency.
//   SetAsString        '' clears; else StrToCurr, then the virtual SetAsCurrency.
class VCLDB_API TBCDField : public TNumericField {
  VCL_DECLARE_CLASS(TBCDField)
 public:
  explicit TBCDField(Classes::TComponent* AOwner);
  bool GetCurrency() const noexcept { return FCurrency; }
  void SetCurrency(bool Value) { FCurrency = Value; }
  int GetPrecision() const noexcept { return FPrecision; }
  // 0..64, only while the dataset is closed.
  void SetPrecision(int Value);

  int GetDataSize() const override { return static_cast<int>(sizeof(Bde::FMTBcd)); }
  bool GetValue(Currency& Value) const;
  Currency GetAsCurrency() const override;
  void SetAsCurrency(Currency Value) override;
  double GetAsFloat() const override;
  void SetAsFloat(double Value) override;
  int GetAsInteger() const override;
  void SetAsInteger(int Value) override;
  AnsiString GetAsString() const override;
  void SetAsString(const AnsiString& Value) override;
  Variant GetAsVariant() const override;

 protected:
  void SetVarValue(const Variant& Value) override;
  void GetText(AnsiString& Text, bool DisplayText) const override;
  // Scale 0..63 (the column's declared scale; Currency keeps 4 of them exactly).
  void CheckTypeSize(int Value) const override;
  int DefaultDisplayWidth() const override;

 private:
  bool FCurrency = false;
  int FPrecision = 0;
};

// Dates and times (ftDateTime, ftDate, ftTime); GetData writes a TDateTime (double). The text is
// ISO 8601: "YYYY-MM-DD HH:MM:SS" (".zzz" when there are milliseconds), "YYYY-MM-DD" for a date
// field, "HH:MM:SS" for a time field; SetAsString reads the same forms ('' clears).
class VCLDB_API TDateTimeField : public TField {
  VCL_DECLARE_CLASS(TDateTimeField)
 public:
  explicit TDateTimeField(Classes::TComponent* AOwner);
  TDateTime GetAsDateTime() const override;
  void SetAsDateTime(TDateTime Value) override;
  double GetAsFloat() const override;
  void SetAsFloat(double Value) override;
  AnsiString GetAsString() const override;
  void SetAsString(const AnsiString& Value) override;
  Variant GetAsVariant() const override;
  bool GetValue(TDateTime& Value) const;

 protected:
  void SetVarValue(const Variant& Value) override;
  TDateTimeField(Classes::TComponent* AOwner, TFieldType Type);
  int DefaultDisplayWidth() const override { return 19; }
};

class VCLDB_API TDateField : public TDateTimeField {
  VCL_DECLARE_CLASS(TDateField)
 public:
  explicit TDateField(Classes::TComponent* AOwner);

 protected:
  int DefaultDisplayWidth() const override { return 10; }
};

class VCLDB_API TTimeField : public TDateTimeField {
  VCL_DECLARE_CLASS(TTimeField)
 public:
  explicit TTimeField(Classes::TComponent* AOwner);

 protected:
  int DefaultDisplayWidth() const override { return 8; }
};

// Binary and long text values (ftBlob, ftMemo), held whole; AsString gives the bytes. The text
// is the framework's: "(BLOB)" or "(MEMO)", in mixed case ("(Blob)") when null.
class VCLDB_API TBlobField : public TField {
  VCL_DECLARE_CLASS(TBlobField)
 public:
  explicit TBlobField(Classes::TComponent* AOwner);
  int GetDataSize() const override;
  AnsiString GetAsString() const override;
  void SetAsString(const AnsiString& Value) override;
  Variant GetAsVariant() const override;

 protected:
  void SetVarValue(const Variant& Value) override;
  TBlobField(Classes::TComponent* AOwner, TFieldType Type);
  void GetText(AnsiString& Text, bool DisplayText) const override;
};

class VCLDB_API TMemoField : public TBlobField {
  VCL_DECLARE_CLASS(TMemoField)
 public:
  explicit TMemoField(Classes::TComponent* AOwner);
};

// The description of one column as the engine reports it.
class VCLDB_API TFieldDef {
 public:
  TFieldDef(const AnsiString& Name, TFieldType DataType, int Size, int Precision, bool Required,
            int FieldNo)
      : FName(Name),
        FDataType(DataType),
        FSize(Size),
        FPrecision(Precision),
        FRequired(Required),
        FFieldNo(FieldNo) {}
  const AnsiString& GetName() const noexcept { return FName; }
  TFieldType GetDataType() const noexcept { return FDataType; }
  int GetSize() const noexcept { return FSize; }
  int GetPrecision() const noexcept { return FPrecision; }
  bool GetRequired() const noexcept { return FRequired; }
  int GetFieldNo() const noexcept { return FFieldNo; }

 private:
  AnsiString FName;
  TFieldType FDataType;
  int FSize;
  int FPrecision;
  bool FRequired;
  int FFieldNo;
};

class VCLDB_API TFieldDefs {
 public:
  int GetCount() const noexcept { return static_cast<int>(FItems.size()); }
  const TFieldDef& GetItem(int Index) const;                     // EListError outside 0..Count-1
  const TFieldDef* Find(const AnsiString& Name) const noexcept;  // case-insensitive
  int IndexOf(const AnsiString& Name) const noexcept;
  void Add(const TFieldDef& Def);
  void Clear() noexcept { FItems.clear(); }

 private:
  std::vector<TFieldDef> FItems;
};

// The dataset's field objects in column order.
class VCLDB_API TFields {
 public:
  explicit TFields(TDataSet* DataSet) : FDataSet(DataSet) {}
  int GetCount() const noexcept { return static_cast<int>(FItems.size()); }
  TField* GetField(int Index) const;  // EListError outside 0..Count-1
  TField* operator[](int Index) const { return GetField(Index); }
  TField* FindField(const AnsiString& FieldName) const noexcept;  // case-insensitive
  TField* FieldByName(const AnsiString& FieldName) const;         // EDatabaseError when absent
  int IndexOf(const TField* Field) const noexcept;

 private:
  friend class TDataSet;
  TDataSet* FDataSet;
  std::vector<TField*> FItems;
};

// A set of records with a current record. Opening fills FieldDefs from the engine's cursor and
// either binds the persistent fields (fields that joined the dataset before it opened: each is
// bound to the column of its FieldName; a missing column or another type raises EDatabaseError
// naming the field) or creates one default field per definition through the virtual
// GetFieldClass and the class's virtual constructor (owner: the dataset; freed on Close).
//
// Navigation is the framework's: after Open the first record is current, Bof is true, Eof is
// true only for an empty dataset; Next on the last record sets Eof and stays there. A
// UniDirectional dataset keeps one record and only moves forward (Prior, Last-then-First,
// RecordCount and RecNo moves raise EDatabaseError); its memory does not grow with the rows.
// It takes new records but no edits or deletes: posting an appended or inserted record ends its
// scan (the rows not read yet are dropped, so the write meets no open read of the dataset's
// own), and the dataset then holds the posted record alone. So a table opened forward-only
// appends without reading its rows.
//
// Editing: Edit copies the current record into an edit buffer, Insert/Append start an empty one;
// field setters write there; Post hands it to the subclass (TTable writes it through) and keeps
// it only when that succeeded: when Post raises, the dataset stays in edit or insert mode with the
// buffer as the user left it. Next, Prior, First and Last post a modified edit buffer first (and
// cancel an unmodified one); Close cancels it. A Post with a Required field null raises
// EDatabaseError.
class VCLDB_API TDataSet : public Classes::TComponent {
  VCL_DECLARE_CLASS(TDataSet)
 public:
  explicit TDataSet(Classes::TComponent* AOwner);
  ~TDataSet() override;

  void Open();
  void Close();
  bool GetActive() const noexcept { return FState != dsInactive; }
  // While the dataset is being loaded from a stored form the value is kept and applied by
  // Loaded(), once every property and field is in place.
  void SetActive(bool Value);
  TDataSetState GetState() const noexcept { return FState; }
  bool GetUniDirectional() const noexcept { return FUniDirectional; }
  void SetUniDirectional(bool Value);  // only while closed

  TFieldDefs* GetFieldDefs() const noexcept { return FFieldDefs.get(); }
  TFields* GetFields() const noexcept { return FFields.get(); }
  int GetFieldCount() const noexcept { return FFields->GetCount(); }
  TField* FindField(const AnsiString& FieldName) const noexcept;
  TField* FieldByName(const AnsiString& FieldName) const;
  // True when the fields were created by Open (and will be freed by Close).
  bool GetDefaultFields() const noexcept { return FDefaultFields; }

  // The field class for a column type; works open or closed. Returns TStringField, TSmallintField,
  // TIntegerField, TBooleanField, TFloatField, TCurrencyField, TBCDField, TDateField,
  // TTimeField, TDateTimeField, TBlobField, TMemoField or TLargeintField; null for types no
  // engine hands out (opening such a column raises EDatabaseError).
  virtual TFieldClass GetFieldClass(TFieldType FieldType) const;

  void First();
  void Next();
  void Prior();
  void Last();
  // Moves by Distance records (stopping at either end) and returns how far it moved.
  int MoveBy(int Distance);
  bool GetEof() const noexcept { return FEof; }
  bool GetBof() const noexcept { return FBof; }
  bool IsEmpty() const;
  // Fetches every row to count them; EDatabaseError on a unidirectional dataset.
  int GetRecordCount() const;
  // 1-based number of the current record, 0 when there is none (or while inserting).
  int GetRecNo() const;
  void SetRecNo(int Value);

  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Posts a modified edit buffer, cancels an unmodified one; nothing in browse mode.
  void CheckBrowseMode();
  bool GetModified() const noexcept { return FModified; }
  // EDatabaseError unless the dataset is open (closed).
  void CheckActive() const;
  void CheckInactive() const;
  bool GetCanModify() const { return CanModify(); }

  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnNewRecord;

  void Loaded() override;
  // The persistent fields owned by Root, which a stored form nests inside the dataset.
  void GetChildren(std::vector<Classes::TComponent*>& Children,
                   const Classes::TComponent* Root) const override;

 protected:
  // The subclass's side of opening: runs its statement and returns the cursor, positioned on
  // the first row when HasRow is set. The cursor's leading HiddenColumns() columns (row identity
  // for writes) get no field definitions.
  virtual std::unique_ptr<Engine::TCursor> CreateCursor(bool& HasRow) = 0;
  virtual int HiddenColumns() const { return 0; }
  // Where the subclass can read its rows again by an integer key (hidden column 0, the rows in
  // the cursor's order): how many records the dataset keeps in memory at most, reading the
  // others again as it moves onto them; 0 (the default) keeps every fetched record. AfterLastRow:
  // no row is read again before the cursor's last row is read (an engine whose other statements
  // would first take in every row still to come). Asked right after CreateCursor.
  virtual std::size_t WindowRecords(bool& AfterLastRow) const;
  // With a window, the statement reading the rows whose keys lie between its two parameters, in
  // key order, with the cursor's columns; prepared when a record is first read again.
  virtual std::unique_ptr<Engine::TCursor> RefetchCursor();
  // Called after the cursor is closed, to release what CreateCursor set up.
  virtual void CursorClosed() {}
  virtual bool CanModify() const { return false; }
  // Whether the database stores text as UTF-8, so that a text the code page lacks characters
  // of can be written whole.
  virtual bool StoresUtf8() { return false; }
  // Why CanModify is false, for the message that refuses an edit; empty when it goes unsaid.
  virtual AnsiString ReadOnlyReason() const { return AnsiString(); }
  // Whether each record keeps its row's values exactly as the engine handed them out, for a
  // write to find the row again by them (see TRecordLayout::Originals).
  virtual bool KeepsOriginalValues() const { return false; }
  // Writes the posted record, Private().Edit (Inserting: a new one; else Private().Active is the
  // record before editing). Edit may be refreshed from the database (defaults, generated keys).
  // Raises on failure, with the database unchanged.
  virtual void InternalPost(bool Inserting);
  // Deletes the current record, Private().Active, from the database.
  virtual void InternalDelete();
  // Layout of the open dataset's records (for subclasses that bind or compare values).
  struct TPrivate;
  TPrivate& Private() const noexcept { return *FPrivate; }

 private:
  friend class TField;

  void DoOpen();
  void DoClose() noexcept;
  void BindFields();
  void CreateDefaultFields();
  void DestroyDefaultFields() noexcept;
  void UnbindFields() noexcept;
  void AddField(TField* Field);
  void RemoveField(TField* Field) noexcept;
  bool FetchNext();
  void FetchAll();
  void Fire(const TDataSetNotifyEvent& Event) {
    if (Event) Event(this);
  }
  void CheckUniDirectional(const char* Operation) const;
  void CheckCanModify() const;
  void CheckRequiredFields() const;
  // Fires OnNewRecord; when it raises, the insert is undone before the exception goes on.
  void NewRecord();
  // Drops the edit buffer and returns to browsing (an insert goes back to the row it left).
  void DiscardEdit() noexcept;

  // Record access for fields.
  const Engine::TRecordBuffer* ActiveRecord() const noexcept;
  bool GetFieldData(const TField* Field, void* Buffer) const;
  const void* FieldDataPointer(const TField* Field) const;
  bool FieldBcd(const TField* Field, const Bde::FMTBcd*& Bcd, std::int64_t& Raw) const;
  TValueState FieldValueState(const TField* Field) const noexcept;
  // The getters' error for a value in state vsOverflow or vsUnreadable.
  [[noreturn, gnu::cold]] void NoValueError(const TField* Field) const;
  void SetFieldData(TField* Field, const void* Buffer);
  void SetFieldCurrency(TField* Field, Currency Value);
  bool GetFieldString(const TField* Field, std::string& Value) const;
  void SetFieldString(TField* Field, const std::string* Value);
  std::size_t FieldStringLength(const TField* Field) const;
  Sysutils::TTextLoss FieldTextLoss(const TField* Field) const noexcept;
  bool FieldEngineText(const TField* Field, std::string& Utf8) const;
  bool SetFieldEngineText(TField* Field, const std::string& Utf8);
  void CheckFieldWritable(const TField* Field) const;

  std::unique_ptr<TPrivate> FPrivate;
  std::unique_ptr<TFieldDefs> FFieldDefs;
  std::unique_ptr<TFields> FFields;
  TDataSetState FState = dsInactive;
  bool FUniDirectional = false;
  bool FStreamedActive = false;
  bool FDefaultFields = false;
  bool FBof = true;
  bool FEof = true;
  bool FModified = false;
};

// Inline: every read of a fixed-size value passes here.
inline const void* TField::GetDataPointer() const {
  return FDataSet ? FDataSet->FieldDataPointer(this) : nullptr;
}
inline bool TField::GetBcdData(const Bde::FMTBcd*& Bcd, std::int64_t& Raw) const {
  return FDataSet && FDataSet->FieldBcd(this, Bcd, Raw);
}

}  // namespace Db

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace Db;
#endif
