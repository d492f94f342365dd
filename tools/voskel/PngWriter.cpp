// PNG output. The simplified API reports errors in the image structure instead of through
// longjmp, so no C++ object is ever skipped over. The picture is encoded in memory and written to
// a fresh file of a temporary name, which is then renamed into place: no link at the target is
// followed, and a reader never sees half a file.
#include "PngWriter.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Console.h"

namespace cli {

namespace {

std::vector<unsigned char> Encoded(const Dsgnintf::TRgbaImage& Image, const std::string& Path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(Image.Width);
  png.height = static_cast<png_uint_32>(Image.Height);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  std::vector<unsigned char> bytes;
  bool ok = png_image_write_get_memory_size(png, size, 0, Image.Pixels.data(), 0, nullptr);
  if (ok) {
    bytes.resize(size);
    ok = png_image_write_to_memory(&png, bytes.data(), &size, 0, Image.Pixels.data(), 0, nullptr);
    bytes.resize(size);
  }
  if (!ok) {
    const std::string reason = png.message;
    png_image_free(&png);
    throw Failure("cannot write " + Path + ": " + reason);
  }
  png_image_free(&png);
  return bytes;
}

[[noreturn]] void Fail(const std::string& Path, int Error) {
  throw Failure("cannot write " + Path + ": " + std::strerror(Error));
}

}  // namespace

void WritePng(const Dsgnintf::TRgbaImage& Image, const std::string& Path) {
  if (Image.Width <= 0 || Image.Height <= 0 ||
      Image.Pixels.size() != static_cast<std::size_t>(Image.Width) * Image.Height * 4)
    throw Failure("cannot write " + Path + ": the picture is empty or damaged");
  const std::vector<unsigned char> bytes = Encoded(Image, Path);

  // A regular file of this name is replaced; anything else there (a symbolic link, a directory)
  // is left alone.
  struct stat st {};
  if (::lstat(Path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    throw Failure("cannot write " + Path + ": it exists and is not a regular file");

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = Path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) Fail(Path, errno);
  }
  std::size_t written = 0;
  int error = 0;
  while (written < bytes.size() && error == 0) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), Path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    Fail(Path, error);
  }
}

}  // namespace cli
