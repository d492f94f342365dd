// FormatMessage in the user's language; the code itself where the system has no text for it.
#if defined(_WIN32)
#include "WindowsErrorText.h"

#include <windows.h>

namespace cli {

std::string WindowsErrorText(unsigned long Code) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, Code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = n && text ? std::string(text, n) : std::string();
  if (text) LocalFree(text);
  for (char& c : message)
    if (c == '\r' || c == '\n') c = ' ';
  while (!message.empty() && (message.back() == ' ' || message.back() == '.')) message.pop_back();
  return message.empty() ? "system error " + std::to_string(Code) : message;
}

}  // namespace cli

#endif  // _WIN32
