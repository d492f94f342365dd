// Symbol visibility of the platform libraries: vcl35 and vcldb35 are built with hidden symbols,
// and only what their public headers declare with these macros leaves them. VCL_VISIBLE is for
// classes defined wholly in headers (such as the exception classes) whose type information must
// be one across modules.
#pragma once

#if defined(_WIN32)
#if defined(VCL_BUILDING)
#define VCL_API __declspec(dllexport)
#else
#define VCL_API __declspec(dllimport)
#endif
#if defined(VCLDB_BUILDING)
#define VCLDB_API __declspec(dllexport)
#else
#define VCLDB_API __declspec(dllimport)
#endif
#define VCL_VISIBLE
#else
#define VCL_API __attribute__((visibility("default")))
#define VCLDB_API __attribute__((visibility("default")))
#define VCL_VISIBLE __attribute__((visibility("default")))
#endif
