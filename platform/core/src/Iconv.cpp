/*
 * Feeds text to iconv through a 256-byte stack buffer and appends each filled part to the result.
 * Strict and lossy conversion share this loop, which on failure leaves the view at the character
 * that stopped it. The strict form then reports false; the lossy one writes the replacement, skips
 * that character, resets the handle's shift state and goes on.
 */
#if !defined(_WIN32)
#include "Iconv.h"

#include <cerrno>

namespace Vclcore {

TIconv::~TIconv() {
  if (Valid()) iconv_close(FHandle);
}

bool TIconv::Run(std::string_view& Text, std::string& Out) {
  if (!Valid()) return false;
  char* in = const_cast<char*>(Text.data());
  std::size_t inLeft = Text.size();
  char buf[256];
  bool ok = true;
  for (;;) {
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    const std::size_t rc = inLeft ? iconv(FHandle, &in, &inLeft, &dst, &dstLeft)
                                  : iconv(FHandle, nullptr, nullptr, &dst, &dstLeft);
    const int error = errno;  // before anything that may allocate
    Out.append(buf, static_cast<std::size_t>(dst - buf));
    if (rc != static_cast<std::size_t>(-1)) {
      if (inLeft == 0 && dst == buf) break;  // converted and flushed
      continue;
    }
    // A full buffer (E2BIG) is no failure: in and inLeft have already advanced, so the next round
    // continues with buf empty again.
    if (error != E2BIG) {
      ok = false;
      break;
    }
  }
  Text = std::string_view(in, inLeft);
  return ok;
}

bool TIconv::Convert(std::string_view Text, std::string& Out) {
  Out.clear();
  return Run(Text, Out) && Text.empty();
}

std::string TIconv::ConvertLossy(std::string_view Text, char Replacement, std::size_t Unit) {
  std::string out;
  if (!Valid()) return std::string(Text.size() / Unit, Replacement);
  while (!Run(Text, out) && !Text.empty()) {
    out += Replacement;
    Text.remove_prefix(Unit <= Text.size() ? Unit : Text.size());
    if (Unit == 1)
      while (!Text.empty() && (static_cast<unsigned char>(Text[0]) & 0xC0) == 0x80)
        Text.remove_prefix(1);
    iconv(FHandle, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  }
  return out;
}

}  // namespace Vclcore

#endif  // !_WIN32
