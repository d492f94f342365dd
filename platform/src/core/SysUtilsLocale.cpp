// The locale settings of SysUtils, with the US defaults until the process locale is read.
#include "vcl/SysUtils.h"

namespace Sysutils {

char DecimalSeparator = '.';
char ThousandSeparator = ',';
AnsiString CurrencyString = "$";
unsigned char CurrencyFormat = 0;
unsigned char NegCurrFormat = 0;
unsigned char CurrencyDecimals = 2;

void GetFormatSettings() {}

}  // namespace Sysutils
