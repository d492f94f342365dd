// The columns a terminal text takes on Windows, which has no wcwidth: the text is read in the
// terminal's code page, and each character takes one column except combining marks and
// zero-width characters (none) and the East Asian wide ones (two). A byte the code page does
// not know reads as U+FFFD and takes one.
#if defined(_WIN32)
#include <windows.h>

#include <cstdint>
#include <string>

#include "Encoding.h"
#include "GridOutput.h"

namespace cli {

namespace {

int Columns(std::uint32_t C) {
  if ((C >= 0x0300 && C <= 0x036F) || (C >= 0x0483 && C <= 0x0489) ||
      (C >= 0x0591 && C <= 0x05BD) || (C >= 0x1AB0 && C <= 0x1AFF) ||
      (C >= 0x1DC0 && C <= 0x1DFF) || (C >= 0x200B && C <= 0x200F) ||
      (C >= 0x20D0 && C <= 0x20FF) || (C >= 0xFE00 && C <= 0xFE0F) ||
      (C >= 0xFE20 && C <= 0xFE2F) || C == 0xFEFF)
    return 0;
  if ((C >= 0x1100 && C <= 0x115F) || (C >= 0x2E80 && C <= 0xA4CF && C != 0x303F) ||
      (C >= 0xAC00 && C <= 0xD7A3) || (C >= 0xF900 && C <= 0xFAFF) ||
      (C >= 0xFE30 && C <= 0xFE4F) || (C >= 0xFF00 && C <= 0xFF60) ||
      (C >= 0xFFE0 && C <= 0xFFE6) || (C >= 0x1F300 && C <= 0x1F64F) ||
      (C >= 0x1F900 && C <= 0x1F9FF) || (C >= 0x20000 && C <= 0x3FFFD))
    return 2;
  return 1;
}

}  // namespace

std::size_t DisplayWidth(const std::string& Text) {
  if (Text.empty()) return 0;
  if (Text.size() > 0x7FFFFFFF) return Text.size();
  const UINT codePage = TerminalCodePage();
  const int length = static_cast<int>(Text.size());
  const int n = MultiByteToWideChar(codePage, 0, Text.data(), length, nullptr, 0);
  if (n <= 0) return Text.size();
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, Text.data(), length, &wide[0], n);
  std::size_t width = 0;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    std::uint32_t c = static_cast<std::uint16_t>(wide[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint16_t>(wide[++i]) - 0xDC00);
    width += static_cast<std::size_t>(Columns(c));
  }
  return width;
}

}  // namespace cli

#endif  // _WIN32
