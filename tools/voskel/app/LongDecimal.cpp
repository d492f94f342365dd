// The exact decimal of a column total.
#include "LongDecimal.h"

#include <algorithm>

namespace cli {

namespace {

// Sums decimal text exactly by keeping two unsigned magnitudes, one for positive and one for
// negative values, both counted in units of 10^-FScale. Add checks the text, widens the scale
// through Rescale when the text has more places, and adds its limbs to one of the two. Net
// subtracts the smaller magnitude from the larger, and Text, Rounded and Compare all work on the
// sign and digits it gives. Both sums must share one scale and carry no zero limbs at the top, or
// comparing them goes wrong.
constexpr std::uint32_t kBase = 1000000000;

bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

// Zero is the empty vector, and CompareMagnitude relies on sizes alone when they differ, so zero
// limbs at the top have to go.
void Trim(std::vector<std::uint32_t>& Value) {
  while (!Value.empty() && Value.back() == 0) Value.pop_back();
}

// A -= B, where A >= B.
void SubtractFrom(std::vector<std::uint32_t>& A, const std::vector<std::uint32_t>& B) {
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < A.size(); ++i) {
    // Signed 64-bit, so that a limb smaller than what is taken from it shows as a negative value.
    std::int64_t d = static_cast<std::int64_t>(A[i]) - borrow - (i < B.size() ? B[i] : 0);
    borrow = d < 0;
    if (d < 0) d += kBase;
    A[i] = static_cast<std::uint32_t>(d);
  }
  Trim(A);
}

}  // namespace

bool LongDecimal::Add(std::string_view Text) {
  const bool negative = !Text.empty() && Text[0] == '-';
  if (negative) Text.remove_prefix(1);
  const std::size_t point = Text.find('.');
  const std::string_view whole = Text.substr(0, point);
  const std::string_view places =
      point == std::string_view::npos ? std::string_view() : Text.substr(point + 1);
  // All checks come before the first change to a member, so refused text leaves the total as it
  // was. "5.", ".5", "-" and "+5" are all refused.
  if (whole.empty() || !std::all_of(whole.begin(), whole.end(), IsDigit) ||
      (point != std::string_view::npos && places.empty()) ||
      !std::all_of(places.begin(), places.end(), IsDigit))
    return false;
  if (static_cast<int>(places.size()) > FScale) Rescale(static_cast<int>(places.size()));
  // The digits of the value times 10^FScale, read from the lowest: zeros beyond its places first.
  const std::size_t zeros = static_cast<std::size_t>(FScale) - places.size();
  const std::size_t length = whole.size() + places.size() + zeros;
  // With FScale 3, "12.5" has two zeros and a length of 5, so the digits from the right are 0, 0,
  // 5, 2, 1: the value 12500.
  const auto digit = [&](std::size_t FromRight) -> std::uint32_t {
    if (FromRight < zeros) return 0;
    const std::size_t at = length - 1 - FromRight;
    return static_cast<std::uint32_t>((at < whole.size() ? whole[at] : places[at - whole.size()]) -
                                      '0');
  };
  FScratch.clear();
  for (std::size_t low = 0; low < length; low += 9) {
    std::uint32_t limb = 0;
    // Nine digits make a limb, the highest read first: 1234567890 becomes the limbs 234567890 and
    // 1.
    for (std::size_t i = std::min(length, low + 9); i-- > low;) limb = limb * 10 + digit(i);
    FScratch.push_back(limb);
  }
  Trim(FScratch);
  AddTo(negative ? FNegative : FPositive, FScratch);
  return true;
}

void LongDecimal::AddTo(Limbs& Sum, const Limbs& Value) {
  if (Sum.size() < Value.size()) Sum.resize(Value.size(), 0);
  std::uint32_t carry = 0;
  for (std::size_t i = 0; i < Sum.size() && (i < Value.size() || carry); ++i) {
    // At most 999999999 twice plus a carry of 1, which is 1999999999 and fits 32 bits.
    std::uint32_t s = Sum[i] + carry + (i < Value.size() ? Value[i] : 0);
    carry = s >= kBase;
    if (carry) s -= kBase;
    Sum[i] = s;
  }
  if (carry) Sum.push_back(carry);
}

void LongDecimal::MultiplyBy(Limbs& Value, std::uint32_t Factor) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : Value) {
    // Factor is at most 10^9, so the product fits 64 bits and the carry left at the end fits one
    // limb.
    const std::uint64_t p = static_cast<std::uint64_t>(limb) * Factor + carry;
    limb = static_cast<std::uint32_t>(p % kBase);
    carry = p / kBase;
  }
  if (carry) Value.push_back(static_cast<std::uint32_t>(carry));
}

void LongDecimal::Rescale(int Places) {
  // A factor above 10^9 would not fit a limb's type, so 12 more places are made as 10^9 and then
  // 10^3.
  for (int k = Places - FScale; k > 0; k -= 9) {
    std::uint32_t factor = 1;
    for (int i = 0; i < std::min(k, 9); ++i) factor *= 10;
    MultiplyBy(FPositive, factor);
    MultiplyBy(FNegative, factor);
  }
  FScale = std::max(FScale, Places);
}

int LongDecimal::CompareMagnitude(const Limbs& A, const Limbs& B) {
  if (A.size() != B.size()) return A.size() < B.size() ? -1 : 1;
  for (std::size_t i = A.size(); i-- > 0;)
    if (A[i] != B[i]) return A[i] < B[i] ? -1 : 1;
  return 0;
}

std::string LongDecimal::Digits(const Limbs& Value) {
  if (Value.empty()) return "0";
  std::string out = std::to_string(Value.back());
  for (std::size_t i = Value.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(Value[i]);
    // Lower limbs need their leading zeros: the limbs 5 and 1 are 1000000005, not 15.
    out += std::string(9 - limb.size(), '0') + limb;
  }
  return out;
}

bool LongDecimal::Net(std::string& Out) const {
  // Equal magnitudes count as not negative, so a total of zero never gets a '-'.
  const bool negative = CompareMagnitude(FPositive, FNegative) < 0;
  Limbs net = negative ? FNegative : FPositive;
  SubtractFrom(net, negative ? FPositive : FNegative);
  Out = Digits(net);
  // Leaves at least one digit before the places: 5 at scale 2 becomes "005", which Text writes as
  // 0.05.
  if (Out.size() <= static_cast<std::size_t>(FScale))
    Out.insert(0, static_cast<std::size_t>(FScale) + 1 - Out.size(), '0');
  return negative;
}

std::string LongDecimal::Text() const {
  std::string digits;
  const bool negative = Net(digits);
  if (FScale > 0) digits.insert(digits.size() - static_cast<std::size_t>(FScale), ".");
  return negative ? "-" + digits : digits;
}

LongDecimal LongDecimal::Rounded(int Places) const {
  if (Places >= FScale) return *this;
  std::string digits;
  const bool negative = Net(digits);
  // For 9.96 to one place the digits are "996" and kept is 2. The '6' rounds up, "99" turns to
  // "00" and gains a leading 1, and the result is 10.0.
  const std::size_t kept = digits.size() - static_cast<std::size_t>(FScale - Places);
  const bool up = digits[kept] >= '5';
  digits.resize(kept);
  if (up) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0)
      digits.insert(0, "1");
    else
      ++digits[i - 1];
  }
  if (Places > 0) digits.insert(digits.size() - static_cast<std::size_t>(Places), ".");
  LongDecimal result;
  // Reading the text back gives the result its own scale, and "-0.0" adds no limbs, so it becomes
  // a plain zero.
  result.Add(negative ? "-" + digits : digits);
  return result;
}

int LongDecimal::Compare(const LongDecimal& Other) const {
  LongDecimal a = *this, b = Other;
  const int places = std::max(FScale, Other.FScale);
  a.Rescale(places);
  b.Rescale(places);
  std::string da, db;
  const bool na = a.Net(da), nb = b.Net(db);
  if (na != nb) return na ? -1 : 1;
  // At one scale a longer digit string is the larger magnitude, and strings of equal length
  // compare as text: 1.5 and 1.50 are both "150".
  const int magnitude = da.size() != db.size() ? (da.size() < db.size() ? -1 : 1) : da.compare(db);
  const int sign = magnitude < 0 ? -1 : (magnitude > 0 ? 1 : 0);
  return na ? -sign : sign;
}

}  // namespace cli
