// The package unit Voskel: the unit start-up table and the entry points that the package loader
// calls. The package keeps no state of its own: loading it creates nothing, unloading frees
// nothing.
#include "vcl/System.h"
#include "voskel/Export.h"

namespace {

// The units in start-up order. The platform's units (System, SysInit, Windows, SysUtils, TypInfo,
// Classes of VCL35; Db, DBTables of VCLDB35) start when the dynamic linker loads their libraries,
// before this module runs, so their places hold no routines. The package's own units have no
// initialization or finalization work.
System::PackageUnitEntry UnitEntries[] = {
    {nullptr, nullptr},  // System
    {nullptr, nullptr},  // SysInit
    {nullptr, nullptr},  // Windows
    {nullptr, nullptr},  // SysUtils
    {nullptr, nullptr},  // TypInfo
    {nullptr, nullptr},  // Classes
    {nullptr, nullptr},  // Db
    {nullptr, nullptr},  // DBTables
    {nullptr, nullptr},  // Voskel
    {nullptr, nullptr},  // Decimal
    {nullptr, nullptr},  // DecimalField
    {nullptr, nullptr},  // DecimalQuery
    {nullptr, nullptr},  // DecimalTable
};

System::PackageInfoTable UnitTable = {sizeof UnitEntries / sizeof UnitEntries[0], UnitEntries};

}  // namespace

// The module has no attach or detach routine of its own: the dynamic linker's start-up of a
// shared object only builds the C++ statics, which is success. All package set-up goes through
// Initialize, unmangled so that a host finds it (and Finalize) by name.
extern "C" VOSKEL_API void Initialize() {
  System::PackageLoad(&UnitTable);
}

extern "C" VOSKEL_API void Finalize() {
  System::PackageUnload(&UnitTable);
}
