// Replacing a file on Windows: CreateFile with CREATE_NEW for the temporary file, MoveFileEx with
// MOVEFILE_REPLACE_EXISTING onto the target. A reparse point (a symbolic link, a junction) at the
// target is refused like a directory.
#if defined(_WIN32)
#include <windows.h>

#include <string>

#include "Console.h"
#include "FileReplacement.h"
#include "WindowsErrorText.h"

namespace cli {

namespace {

[[noreturn]] void Fail(const std::string& Path, DWORD Error) {
  throw Failure("cannot write " + Path + ": " + WindowsErrorText(Error));
}

}  // namespace

void ReplaceFileContents(const std::string& Path, const std::string& Bytes) {
  // INVALID_FILE_ATTRIBUTES has every bit set, so it is ruled out before the bits are tested;
  // otherwise a missing target would pass for a directory.
  const DWORD attributes = GetFileAttributesA(Path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
    throw Failure("cannot write " + Path + ": it exists and is not a regular file");

  std::string temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary =
        Path + ".tmp" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    // Read at once, before another system call can change it; it counts only when no handle came
    // back.
    const DWORD error = GetLastError();
    if (file == INVALID_HANDLE_VALUE &&
        ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100))
      Fail(Path, error);
  }
  std::size_t written = 0;
  DWORD error = 0;
  while (written < Bytes.size() && error == 0) {
    const std::size_t piece = Bytes.size() - written;
    // WriteFile takes a 32-bit count, so a call is asked for 1 GiB at most: 2.5 GiB goes out as 1,
    // 1 and 0.5.
    const DWORD ask = piece > 0x40000000 ? 0x40000000 : static_cast<DWORD>(piece);
    DWORD n = 0;
    // A call that succeeds without writing anything would keep the loop going for good, so it
    // counts as an error.
    if (!WriteFile(file, Bytes.data() + written, ask, &n, nullptr))
      error = GetLastError();
    else if (n == 0)
      error = ERROR_WRITE_FAULT;
    written += n;
  }
  // The handle shares nothing, so the file cannot be renamed or deleted until it is closed.
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  if (error == 0 && !MoveFileExA(temporary.c_str(), Path.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = GetLastError();
  if (error != 0) {
    // The reason is already in error, so a failing delete cannot replace it.
    DeleteFileA(temporary.c_str());
    Fail(Path, error);
  }
}

}  // namespace cli

#endif  // _WIN32
