// Replacing a file on POSIX systems: O_EXCL|O_NOFOLLOW for the temporary file, rename(2) onto the
// target.
#if !defined(_WIN32)
#include "FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Console.h"

namespace cli {

namespace {

[[noreturn]] void Fail(const std::string& Path, int Error) {
  throw Failure("cannot write " + Path + ": " + std::strerror(Error));
}

}  // namespace

void ReplaceFileContents(const std::string& Path, const std::string& Bytes) {
  struct stat st {};
  // lstat() looks at a link itself, so a symbolic link is refused even when it leads to a regular
  // file.
  if (::lstat(Path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    throw Failure("cannot write " + Path + ": it exists and is not a regular file");

  std::string temporary;
  int fd = -1;
  // O_EXCL makes a taken name fail with EEXIST, and the next is tried: for a.png in process 412,
  // a.png.tmp412-0, then a.png.tmp412-1.
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = Path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) Fail(Path, errno);
  }
  std::size_t written = 0;
  int error = 0;
  while (written < Bytes.size() && error == 0) {
    // A call may take only part of the bytes; the next goes on from there. After EINTR nothing has
    // moved, so the same piece is tried again.
    const ssize_t n = ::write(fd, Bytes.data() + written, Bytes.size() - written);
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) written += static_cast<std::size_t>(n);
  }
  // close() can report a write error held back until now, so it comes before the rename.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), Path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    Fail(Path, error);
  }
}

}  // namespace cli

#endif  // !_WIN32
