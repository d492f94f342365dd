// The few POSIX calls the tests use, on Windows: environment variables and scratch folders.
#pragma once

#include <cstdlib>

#if defined(_WIN32)
#include <direct.h>
#include <io.h>

#include <cstring>
#include <random>
#include <string>

inline int setenv(const char* Name, const char* Value, int Overwrite) {
  if (!Overwrite && std::getenv(Name)) return 0;
  return _putenv_s(Name, Value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* Name) {
  return _putenv_s(Name, "") == 0 ? 0 : -1;
}

// Replaces the trailing XXXXXX of Pattern and makes that folder; null when it cannot.
inline char* mkdtemp(char* Pattern) {
  const std::size_t n = std::strlen(Pattern);
  if (n < 6 || std::strcmp(Pattern + n - 6, "XXXXXX") != 0) return nullptr;
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = n - 6; i < n; ++i) Pattern[i] = letters[device() % 36];
    if (_mkdir(Pattern) == 0) return Pattern;
  }
  return nullptr;
}
#endif
