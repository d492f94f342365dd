// Modules through the dynamic linker; the damaged-file check reads ELF headers.
#if !defined(_WIN32)
#include "ModuleLoader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace Vclcore {

const char* const kDamagedFile = "Its file is truncated or damaged.";
const char* const kNotARegularFile = "Its file is not a regular file.";

void* OpenModule(const char* Path, bool ResolveNow, std::string& Error) {
  dlerror();
  void* module = dlopen(Path, (ResolveNow ? RTLD_NOW : RTLD_LAZY) | RTLD_LOCAL);
  if (!module) {
    const char* text = dlerror();
    Error = text ? text : "Unknown error";
  }
  return module;
}

void CloseModule(void* Module) {
  dlclose(Module);
}

bool PinModule(void*, const char* Path) {
  void* pinned = dlopen(Path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  if (!pinned) return false;
  dlclose(pinned);
  return true;
}

bool FileExists(const char* Path) {
  return access(Path, F_OK) == 0;
}

// libpkg.so, or libpkg.so.N (N the platform's major version), the only name a runtime install
// without development files has.
std::vector<std::string> RequiredModuleNames(const std::string& Name, const char* Version) {
  const std::string file = "lib" + Name + ".so";
  return {file, file + "." + Version};
}

std::size_t LastPathSeparator(const std::string& Path) {
  return Path.rfind('/');
}

namespace {

// Closes a descriptor when it goes.
struct TFileDescriptor {
  int Fd;
  ~TFileDescriptor() {
    if (Fd >= 0) ::close(Fd);
  }
};

}  // namespace

// dlopen would map the loadable segments of an ELF module as they are described, so that
// touching a part past the end of the file kills the process (SIGBUS) instead of failing the
// load.
const char* ModuleFileProblem(const char* Path) {
  if (!std::strchr(Path, '/')) return nullptr;
  // Without O_NONBLOCK the open itself would wait for a FIFO's writer.
  const TFileDescriptor file{::open(Path, O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.Fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(file.Fd, &st) != 0) return nullptr;
  if (!S_ISREG(st.st_mode)) return kNotARegularFile;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const auto read = [&file](std::uint64_t Offset, void* Out, std::size_t Bytes) {
    return ::pread(file.Fd, Out, Bytes, static_cast<off_t>(Offset)) == static_cast<ssize_t>(Bytes);
  };
  Elf64_Ehdr header;
  if (size < sizeof header || !read(0, &header, sizeof header)) return nullptr;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return nullptr;
  if (header.e_phentsize != sizeof(Elf64_Phdr)) return kDamagedFile;
  const std::uint64_t tableEnd =
      header.e_phoff + static_cast<std::uint64_t>(header.e_phnum) * sizeof(Elf64_Phdr);
  if (header.e_phoff > size || tableEnd > size) return kDamagedFile;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    if (!read(header.e_phoff + i * sizeof segment, &segment, sizeof segment)) return kDamagedFile;
    if (segment.p_type == PT_LOAD &&
        (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
      return kDamagedFile;
  }
  return nullptr;
}

}  // namespace Vclcore

#endif  // !_WIN32
