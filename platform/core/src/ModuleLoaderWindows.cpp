// Modules through LoadLibrary; the damaged-file check reads PE headers.
#if defined(_WIN32)
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>

#include "ModuleLoader.h"

namespace Vclcore {

const char* const kDamagedFile = "Its file is truncated or damaged.";
const char* const kNotARegularFile = "Its file is not a regular file.";

namespace {

// The system's text for Code, its "%1" (some texts name the file so) replaced by Path.
std::string SystemMessage(DWORD Code, const char* Path) {
  char* text = nullptr;
  // The system allocates the text and stores its address in text, hence the cast; LocalFree gives
  // it back. No arguments are passed, so inserts are ignored and "%1" stays for the loop below.
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, Code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = n && text ? std::string(text, n) : std::string();
  if (text) LocalFree(text);
  // System texts usually end in a full stop and a line break, which would spoil a longer message.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  if (message.empty()) message = "Windows error " + std::to_string(Code);
  // The search resumes behind the inserted path; otherwise a path that itself contains "%1" would
  // be replaced without end.
  for (std::size_t at = message.find("%1"); at != std::string::npos;
       at = message.find("%1", at + std::strlen(Path)))
    message.replace(at, 2, Path);
  return message;
}

// The colon makes a name such as C:pkg.dll count as having a folder, though it holds no slash.
bool HasFolder(const char* Path) {
  return std::strchr(Path, '/') || std::strchr(Path, '\\') || std::strchr(Path, ':');
}

}  // namespace

void* OpenModule(const char* Path, bool, std::string& Error) {
  // No dialog box for a module that fails to load; a module with a folder finds the modules
  // it imports beside itself.
  const UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module =
      LoadLibraryExA(Path, nullptr, HasFolder(Path) ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
  // Read before anything else runs, since later calls may overwrite the thread's last error.
  const DWORD code = GetLastError();
  // The mode belongs to the whole process, so it is put back on success and failure alike.
  SetErrorMode(old);
  if (!module) Error = std::string(Path) + ": " + SystemMessage(code, Path);
  return module;
}

void CloseModule(void* Module) {
  FreeLibrary(static_cast<HMODULE>(Module));
}

// A module handle is the address the module is loaded at, so it can serve as the address to look
// up, and the path is not needed.
bool PinModule(void* Module, const char*) {
  HMODULE pinned = nullptr;
  return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                            static_cast<const char*>(Module), &pinned) != 0;
}

bool FileExists(const char* Path) {
  // A folder has attributes too, so it also counts as existing.
  return GetFileAttributesA(Path) != INVALID_FILE_ATTRIBUTES;
}

// Windows hosts name a package's module after it, with no prefix.
std::vector<std::string> RequiredModuleNames(const std::string& Name, const char*) {
  return {Name + ".dll"};
}

std::size_t LastPathSeparator(const std::string& Path) {
  // Either separator may occur, even mixed: C:\bin/pkg.dll gives 6. A drive's colon does not
  // count.
  return Path.find_last_of("/\\");
}

// A PE module whose sections reach past the end of the file is damaged: the loader may map it
// anyway and read zeros, or fail with a message that names nothing.
const char* ModuleFileProblem(const char* Path) {
  // A bare name is resolved by the loader's own search, so there is no definite file to examine
  // here.
  if (!HasFolder(Path)) return nullptr;
  const DWORD attributes = GetFileAttributesA(Path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return nullptr;
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return kNotARegularFile;
  std::ifstream file(Path, std::ios::binary);
  if (!file) return nullptr;
  file.seekg(0, std::ios::end);
  const auto end = static_cast<std::streamoff>(file.tellg());
  if (end < 0) return nullptr;
  const auto size = static_cast<std::uint64_t>(end);
  // A short read leaves the stream in a failed state that would make later reads fail too, so each
  // failure below returns at once.
  const auto read = [&file](std::uint64_t Offset, void* Out, std::size_t Bytes) {
    file.seekg(static_cast<std::streamoff>(Offset));
    return static_cast<bool>(
        file.read(static_cast<char*>(Out), static_cast<std::streamsize>(Bytes)));
  };
  IMAGE_DOS_HEADER dos;
  // Without a DOS header this is no PE file, and the loader is left to refuse it. Past this point
  // a header that does not fit counts as damage.
  if (size < sizeof dos || !read(0, &dos, sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE)
    return nullptr;
  // e_lfanew is signed; read as unsigned, a negative value becomes a huge offset that the size
  // test catches. The sums are 64 bits wide, so they cannot wrap.
  const auto peOffset = static_cast<std::uint64_t>(static_cast<std::uint32_t>(dos.e_lfanew));
  DWORD signature = 0;
  IMAGE_FILE_HEADER header;
  if (peOffset + sizeof signature + sizeof header > size || !read(peOffset, &signature, 4) ||
      signature != IMAGE_NT_SIGNATURE || !read(peOffset + 4, &header, sizeof header))
    return kDamagedFile;
  // The section table follows the optional header, whose length varies and is therefore taken from
  // the file header.
  const std::uint64_t table = peOffset + 4 + sizeof header + header.SizeOfOptionalHeader;
  if (table + std::uint64_t{header.NumberOfSections} * sizeof(IMAGE_SECTION_HEADER) > size)
    return kDamagedFile;
  for (unsigned i = 0; i < header.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER section;
    if (!read(table + i * sizeof section, &section, sizeof section)) return kDamagedFile;
    const std::uint64_t start = section.PointerToRawData, length = section.SizeOfRawData;
    // A section without raw data takes no room in the file, so its start is ignored. Comparing
    // with size - start avoids a sum: in a file of 1000 bytes, start 800 and length 300 fail
    // because 300 > 200.
    if (length != 0 && (start > size || length > size - start)) return kDamagedFile;
  }
  return nullptr;
}

void* MainModule() {
  return GetModuleHandleA(nullptr);
}

void* LoadedModule(const char* Name) {
  return GetModuleHandleA(Name);
}

void* ModuleHolding(const void* Address) {
  HMODULE module = nullptr;
  // The lookup leaves the reference count alone, so the result must not be passed to CloseModule.
  // An address outside every module gives null.
  if (!Address || !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                          GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                      static_cast<const char*>(Address), &module))
    return nullptr;
  return module;
}

std::string ModuleFileName(void* Module) {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD n =
        GetModuleFileNameA(static_cast<HMODULE>(Module), &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return std::string();
    // A result as long as the buffer means the path was cut off. The buffer then doubles from
    // MAX_PATH (260) up to 33280 characters, after which the answer is an empty string.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= 32768) return std::string();
    path.resize(path.size() * 2);
  }
}

void* ModuleSymbol(void* Module, const char* Name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(Module), Name));
}

// The first step to a resource: the result goes as Info, with the same Module, to
// LoadModuleResource and ModuleResourceSize, and LockModuleResource turns the loaded handle into a
// pointer to the bytes.
void* FindModuleResource(void* Module, const char* Name, const char* Type) {
  return FindResourceA(static_cast<HMODULE>(Module), Name, Type);
}

const void* LoadModuleResource(void* Module, void* Info) {
  return LoadResource(static_cast<HMODULE>(Module), static_cast<HRSRC>(Info));
}

const void* LockModuleResource(const void* Data) {
  return LockResource(const_cast<void*>(Data));
}

unsigned long ModuleResourceSize(void* Module, void* Info) {
  return SizeofResource(static_cast<HMODULE>(Module), static_cast<HRSRC>(Info));
}

}  // namespace Vclcore

#endif  // _WIN32
