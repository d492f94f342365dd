/// \file
/// Symbol visibility of the package's public API: everything else stays inside libvoskel.so.
#pragma once

#if defined(_WIN32)
#if defined(VOSKEL_BUILDING)
#define VOSKEL_API __declspec(dllexport)
#elif defined(__MINGW32__)
// The import library gives every function a stub and the linker imports data by itself; GCC's
// dllimport would also refuse the class's inline and friend declarations.
#define VOSKEL_API
#else
#define VOSKEL_API __declspec(dllimport)
#endif
#else
#define VOSKEL_API __attribute__((visibility("default")))
#endif
