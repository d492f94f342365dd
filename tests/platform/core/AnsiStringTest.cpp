// AnsiString::Written: the string holds exactly the characters the writer put, at every length
// from empty through the short-string buffer to heap storage, NULs included.
#include <gtest/gtest.h>

#include <string>

#include "vcl/System.h"

namespace {

TEST(AnsiStringWritten, HoldsExactlyWhatTheWriterPutAtEveryLength) {
  for (std::size_t Length = 0; Length <= 40; ++Length) {
    // A NUL inside shows that the length comes from the writer's end, not from a terminator.
    std::string Expected;
    for (std::size_t I = 0; I < Length; ++I) Expected += I == 3 ? '\0' : static_cast<char>('a' + I);
    const System::AnsiString Text = System::AnsiString::Written<40>([&](char* Out) {
      for (const char C : Expected) *Out++ = C;
      return Out;
    });
    EXPECT_EQ(Text.str(), Expected) << Length;
    EXPECT_EQ(Text.Length(), static_cast<int>(Length));
    EXPECT_EQ(Text.c_str()[Length], '\0') << Length;
  }
}

}  // namespace
