/// \file
/// The framework names that the package's value headers use unqualified in namespace Voskel, so
/// that they compile without the framework's global using directives
/// (VCL_NO_IMPLICIT_NAMESPACE_USE).
#pragma once

#include "vcl/System.h"

namespace Voskel {
using System::AnsiString;
}  // namespace Voskel
