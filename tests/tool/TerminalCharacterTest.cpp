// The line editor's terminal read: characters decoded from the locale's bytes, and SIGINT
// seen whether it came before the wait or while the flag was already up.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <string>

#include "Interrupts.h"
#include "TerminalCharacter.h"

namespace cli {
namespace {

class TerminalCharacter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(FPipe), 0);
    CatchInterrupts(false);
    ResetInterrupt();
    // A read that wrongly waits on forever ends the test program rather than hanging it.
    ::alarm(20);
  }
  void TearDown() override {
    ::alarm(0);
    ResetInterrupt();
    ::close(FPipe[0]);
    if (FPipe[1] >= 0) ::close(FPipe[1]);
  }
  void Type(const std::string& Bytes) {
    ASSERT_EQ(::write(FPipe[1], Bytes.data(), Bytes.size()), static_cast<ssize_t>(Bytes.size()));
  }
  TerminalRead Read(wchar_t& Character) {
    return ReadTerminalCharacter(FPipe[0], FShift, Character);
  }

  int FPipe[2] = {-1, -1};
  std::mbstate_t FShift{};
};

TEST_F(TerminalCharacter, ASignalPendingWhenTheWaitBeginsEndsIt) {
  // Blocked and raised, it stands for one that comes between the flag's check and the wait.
  sigset_t interrupt, before;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &interrupt, &before), 0);
  ::raise(SIGINT);
  ASSERT_EQ(InterruptSignal(), 0);
  wchar_t c = 0;
  const TerminalRead result = Read(c);
  const int error = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  EXPECT_EQ(result, TerminalRead::Interrupted);
  EXPECT_EQ(error, EINTR);
  EXPECT_EQ(InterruptSignal(), SIGINT);
}

TEST_F(TerminalCharacter, ASignalThatCameEarlierEndsTheReadWithoutTakingTypedText) {
  Type("x");
  ::raise(SIGINT);
  wchar_t c = 0;
  EXPECT_EQ(Read(c), TerminalRead::Interrupted);
  ResetInterrupt();
  ASSERT_EQ(Read(c), TerminalRead::Character);
  EXPECT_EQ(c, L'x');
}

TEST_F(TerminalCharacter, DecodesTheLocalesCharactersAndDropsBytesThatBeginNone) {
  const std::string locale = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  Type("a\xd0\x96\xff\xe2\x82\xac\x80\xf0\x9f\x98\x80z");
  ::close(FPipe[1]);
  FPipe[1] = -1;
  std::wstring read;
  wchar_t c = 0;
  TerminalRead result;
  while ((result = Read(c)) == TerminalRead::Character) read += c;
  std::setlocale(LC_CTYPE, locale.c_str());
  EXPECT_EQ(result, TerminalRead::End);
  EXPECT_EQ(read, std::wstring(L"a\u0416\u20ac\U0001F600z"));
}

}  // namespace
}  // namespace cli
