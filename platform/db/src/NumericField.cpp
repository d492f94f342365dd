// TNumericField: the display and edit formats shared by the numeric field classes.
#include "vcl/Db.h"

namespace Db {

VCL_IMPLEMENT_CLASS(TNumericField, TField) {
  d.Property("DisplayFormat", &TNumericField::FDisplayFormat, &TNumericField::SetDisplayFormat)
      .Property("EditFormat", &TNumericField::FEditFormat, &TNumericField::SetEditFormat);
}

TNumericField::TNumericField(Classes::TComponent* AOwner) : TField(AOwner) {}

const AnsiString& TNumericField::TextFormat(bool DisplayText) const noexcept {
  if (DisplayText || FEditFormat.IsEmpty()) return FDisplayFormat;
  return FEditFormat;
}

}  // namespace Db
