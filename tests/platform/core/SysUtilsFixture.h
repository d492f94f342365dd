// A fixture for tests of the SysUtils locale settings: each test starts from the US defaults and
// leaves the globals as it found them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "vcl/SysUtils.h"

class SysUtilsSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = TFormatSettings::Current();
    Use(TFormatSettings());
  }
  void TearDown() override { Use(saved_); }

  static void Use(const TFormatSettings& s) { s.MakeCurrent(); }

  static TFormatSettings Separators(char decimal, char thousand) {
    TFormatSettings s;
    s.DecimalSeparator = decimal;
    s.ThousandSeparator = thousand;
    return s;
  }

 private:
  TFormatSettings saved_;
};

// The raw limits of Currency.
inline constexpr std::int64_t kMax = INT64_MAX;
inline constexpr std::int64_t kMin = INT64_MIN;

inline Currency Raw(std::int64_t raw) {
  return Currency::FromRaw(raw);
}
