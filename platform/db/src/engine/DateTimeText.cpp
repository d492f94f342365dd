// Civil dates to and from day numbers (days since 1899-12-30) in integer arithmetic.
#include "DateTimeText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "vcl/SysUtils.h"

namespace Db::Engine {

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) noexcept {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) noexcept {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

constexpr std::int64_t kEpochShift = 25569;  // 1970-01-01 as a TDateTime day
constexpr std::int64_t kUsPerDay = 86400000000;
// Below this many days from 1899-12-30 a double's step is under a microsecond, so a TDateTime
// gives back the microsecond it was made from (until 2079); beyond, milliseconds.
constexpr double kMicrosecondDays = 65536.0;

bool ReadNumber(std::string_view s, std::size_t& i, int digits, int& out) noexcept {
  if (i + static_cast<std::size_t>(digits) > s.size()) return false;
  int v = 0;
  for (int k = 0; k < digits; ++k) {
    const char c = s[i + static_cast<std::size_t>(k)];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  i += static_cast<std::size_t>(digits);
  out = v;
  return true;
}

// Up to six digits of a fraction of a second are read (a TDateTime holds microseconds); any
// further ones are dropped.
bool ReadTime(std::string_view s, std::size_t& i, std::int64_t& us) noexcept {
  int h = 0, mi = 0, sec = 0, frac = 0;
  if (!ReadNumber(s, i, 2, h) || i >= s.size() || s[i++] != ':' || !ReadNumber(s, i, 2, mi))
    return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!ReadNumber(s, i, 2, sec)) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      int scale = 100000, digits = 0;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        frac += (s[i] - '0') * scale;
        scale /= 10;
        ++i;
        ++digits;
      }
      if (digits == 0) return false;
    }
  }
  if (h > 23 || mi > 59 || sec > 59) return false;
  us = ((h * 60 + mi) * 60 + sec) * 1000000LL + frac;
  return true;
}

int DaysInMonth(std::int64_t y, int m) noexcept {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

}  // namespace

bool DateTimeInRange(TDateTime Value) noexcept {
  // A day before 1899-12-30 holds its time as a positive fraction below its negative number,
  // so 0001-01-01 runs down to (but not to) -693594.
  return std::isfinite(Value) && Value > -693594.0 && Value < 2958466.0;
}

std::string FormatDateTime(TDateTime Value, TFieldType Kind) {
  if (!DateTimeInRange(Value)) throw Sysutils::EConvertError("Invalid date-time value");
  const bool micro = std::fabs(Value) < kMicrosecondDays;
  const double unit = micro ? 1.0 : 1000.0;  // microseconds per step
  auto steps = [&](double days) {
    return static_cast<std::int64_t>(std::round(days * (static_cast<double>(kUsPerDay) / unit)));
  };
  const std::int64_t perDay = kUsPerDay / static_cast<std::int64_t>(unit);
  // The whole day and the time of day are rounded apart, as the framework keeps times of days
  // before 1899-12-30 as a positive fraction of a negative day number (TDateTime -1.25 is
  // 1899-12-29 06:00); a time that rounds to midnight starts the next day.
  std::int64_t day = static_cast<std::int64_t>(std::floor(Value));
  std::int64_t ofDay = steps(Value - static_cast<double>(day));
  if (Value < 0) {
    day = static_cast<std::int64_t>(std::trunc(Value));
    ofDay = steps(static_cast<double>(day) - Value);
  }
  if (ofDay >= perDay) {
    ++day;
    ofDay = 0;
  }
  // The last step of 9999-12-31 rounds to no day the text can hold: it stays on that day.
  if (day >= 2958466) {
    day = 2958465;
    ofDay = perDay - 1;
  }
  const std::int64_t us = ofDay * static_cast<std::int64_t>(unit);
  std::int64_t y;
  int m, d;
  CivilFromDays(day - kEpochShift, y, m, d);
  const int h = static_cast<int>(us / 3600000000);
  const int mi = static_cast<int>(us / 60000000 % 60);
  const int s = static_cast<int>(us / 1000000 % 60);
  const int f = static_cast<int>(us % 1000000);
  char buf[48];
  int n = 0;
  if (Kind != ftTime)
    n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), "%04d-%02d-%02d",
                       static_cast<int>(y), m, d);
  if (Kind != ftDate) {
    if (n) buf[n++] = ' ';
    n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), "%02d:%02d:%02d", h, mi,
                       s);
    if (f % 1000)
      n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%06d", f);
    else if (f)
      n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%03d", f / 1000);
  }
  return std::string(buf, static_cast<std::size_t>(n));
}

bool ParseDateTime(std::string_view Text, TDateTime& Value) noexcept {
  std::size_t i = 0;
  std::int64_t days = 0, us = 0;
  bool haveDate = false;
  if (Text.size() >= 10 && Text[4] == '-') {
    int y, m, d;
    if (!ReadNumber(Text, i, 4, y) || Text[i++] != '-' || !ReadNumber(Text, i, 2, m) ||
        i >= Text.size() || Text[i++] != '-' || !ReadNumber(Text, i, 2, d))
      return false;
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    days = DaysFromCivil(y, m, d) + kEpochShift;
    haveDate = true;
    if (i < Text.size()) {
      if (Text[i] != ' ' && Text[i] != 'T') return false;
      ++i;
      if (!ReadTime(Text, i, us)) return false;
    }
  } else if (!ReadTime(Text, i, us)) {
    return false;
  }
  if (i != Text.size()) return false;
  const double frac = static_cast<double>(us) / static_cast<double>(kUsPerDay);
  // Before 1899-12-30 the time is a positive fraction of a negative day number.
  Value =
      haveDate && days < 0 ? static_cast<double>(days) - frac : static_cast<double>(days) + frac;
  return true;
}

}  // namespace Db::Engine
