// The few Windows types and resource routines the framework exposes: module handles and the
// per-module resource table (resources are found by type and name, as on the original system).
#pragma once

namespace Windows {

typedef void* HMODULE;

}  // namespace Windows

#if !defined(VCL_NO_IMPLICIT_NAMESPACE_USE)
using namespace Windows;
#endif

namespace Sysutils {
using Windows::HMODULE;
}
