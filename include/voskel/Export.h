/// \file
/// Symbol visibility of the package's public API: everything else stays inside libvoskel.so.
#pragma once

#if defined(_WIN32)
#if defined(VOSKEL_BUILDING)
#define VOSKEL_API __declspec(dllexport)
#else
#define VOSKEL_API __declspec(dllimport)
#endif
#else
#define VOSKEL_API __attribute__((visibility("default")))
#endif
