// The palette command: the design environment's side of the package. It loads the package
// module with LoadPackage (which starts its units through Initialize), calls the registration
// procedures of its units, lists the palette pages with their buttons and the classes known
// without a button, and can write each button's bitmap as a PNG file.
#include "PaletteCommand.h"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>

#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "Encoding.h"
#include "GridOutput.h"
#include "ModulePaths.h"
#include "PngWriter.h"
#include "vcl/DsgnIntf.h"
#include "vcl/SysUtils.h"

namespace cli {

const CommandSyntax& PaletteSyntax() {
  static const CommandSyntax syntax = {
      "palette",
      CommandSummary("palette"),
      {},
      false,
      {{"package", OptionKind::Value, "PATH",
        "the package module to load (default: libvoskel.so next to the program)"},
       {"csv", OptionKind::Flag, "", "print CSV: page,class,parent,icon,file"},
       {"export-icons", OptionKind::Value, "DIR",
        "write each button's bitmap to DIR/<class>.png (DIR is created; a regular\n"
        "file there is replaced, a link or anything else refused)"}},
      "The package is loaded as the design environment loads it: LoadPackage starts its units,\n"
      "then the Register procedure of each unit it contains is called. Classes registered\n"
      "without a button are listed after the pages.\n"};
  return syntax;
}

namespace {

struct Entry {
  AnsiString Page;  // empty for a class without a button
  AnsiString Class;
  AnsiString Parent;
  std::string Icon;  // "24x24", or empty
  std::string File;  // the exported PNG, or empty
};

std::string PackagePath(const ParsedArguments& Args) {
  const std::string* given = Args.Value("package");
  if (!given) return FindLibrary(PackageFileNames(), "the package");
  struct stat st {};
  if (::stat(given->c_str(), &st) != 0) throw Failure("package '" + *given + "' does not exist");
  // Loading a FIFO would wait for good.
  if (!S_ISREG(st.st_mode)) throw Failure("package '" + *given + "' is not a file");
#if defined(_WIN32)
  // LoadLibrary searches its own paths for a bare name, and finds the dependencies beside the
  // module only when given its whole path.
  return std::filesystem::absolute(*given).string();
#else
  // Without a slash the dynamic linker would search its own paths instead of this file.
  return given->find('/') == std::string::npos ? "./" + *given : *given;
#endif
}

AnsiString ParentName(Classes::TComponentClass Class) {
  return Class->ClassParent() ? Class->ClassParent()->ClassName() : AnsiString();
}

// Loaded and registered for as long as it lives, unregistered and unloaded after.
class LoadedPackage {
 public:
  explicit LoadedPackage(const std::string& Path) : FModule(LoadPackage(AnsiString(Path))) {
    try {
      RegisterPackage(FModule);
    } catch (...) {
      UnloadPackage(FModule);
      throw;
    }
  }
  ~LoadedPackage() {
    try {
      if (FModule) UnloadPackage(FModule);
    } catch (...) {
      // Already failing: the first error is the one to report.
    }
  }
  LoadedPackage(const LoadedPackage&) = delete;
  LoadedPackage& operator=(const LoadedPackage&) = delete;
  HMODULE Module() const { return FModule; }
  // Unloads now, so that an error in Finalize is reported.
  void Unload() {
    HMODULE m = FModule;
    FModule = nullptr;
    UnloadPackage(m);
  }

 private:
  HMODULE FModule;
};

struct PackageLists {
  std::vector<std::string> Requires;
  std::vector<std::string> Contains;
};

void CollectInfo(const AnsiString& Name, TNameType NameType, unsigned char Flags, void* Param) {
  auto* lists = static_cast<PackageLists*>(Param);
  if (NameType == ntRequiresPackage)
    lists->Requires.push_back(ToTerminal(Name));
  else if (!(Flags & Dsgnintf::ufWeakUnit))
    lists->Contains.push_back(ToTerminal(Name));
}

std::string Joined(const std::vector<std::string>& Items) {
  std::string out;
  for (const std::string& i : Items) out += (out.empty() ? "" : ", ") + i;
  return out.empty() ? "(none)" : out;
}

void PrintListing(const std::string& Path, HMODULE Module, const std::vector<Entry>& Entries) {
  PackageLists lists;
  int flags = 0;
  GetPackageInfo(Module, &lists, flags, CollectInfo);
  std::cout << "Package      " << Printable(Path) << "\n"
            << "Description  " << ToTerminal(GetPackageDescription(Path.c_str())) << "\n"
            << "Requires     " << Joined(lists.Requires) << "\n"
            << "Contains     " << Joined(lists.Contains) << "\n";

  std::size_t classWidth = 0, parentWidth = 0;
  for (const Entry& e : Entries) {
    classWidth = std::max(classWidth, DisplayWidth(ToTerminal(e.Class)));
    parentWidth = std::max(parentWidth, DisplayWidth(ToTerminal(e.Parent)));
  }
  auto line = [&](const Entry& e) {
    const std::string name = ToTerminal(e.Class), parent = ToTerminal(e.Parent);
    std::string text = "  " + name + std::string(classWidth - DisplayWidth(name) + 2, ' ') + parent;
    if (!e.Page.IsEmpty())
      text += std::string(parentWidth - DisplayWidth(parent) + 2, ' ') +
              (e.Icon.empty() ? "no icon" : "icon " + e.Icon);
    if (!e.File.empty()) text += ", written to " + Printable(e.File);
    std::cout << text << "\n";
  };
  AnsiString page;
  bool any = false;
  for (const Entry& e : Entries) {
    if (e.Page.IsEmpty()) continue;
    if (!any || e.Page != page) std::cout << "\nPage \"" << ToTerminal(e.Page) << "\"\n";
    page = e.Page;
    any = true;
    line(e);
  }
  if (!any) std::cout << "\nNo palette pages.\n";
  bool header = false;
  for (const Entry& e : Entries) {
    if (!e.Page.IsEmpty()) continue;
    if (!header) std::cout << "\nKnown without a button\n";
    header = true;
    line(e);
  }
}

}  // namespace

int RunPalette(const ParsedArguments& Args) {
  const std::string path = PackagePath(Args);
  const std::string* iconDir = Args.Value("export-icons");
  if (iconDir) {
    std::error_code ec;
    std::filesystem::create_directories(*iconDir, ec);
    if (ec || !std::filesystem::is_directory(*iconDir))
      throw Failure("cannot create directory " + *iconDir +
                    (ec ? ": " + ec.message() : std::string()));
  }

  LoadedPackage package(path);
  std::vector<Entry> entries;
  for (const AnsiString& page : GetPalettePages()) {
    for (const TPaletteButton& b : GetPaletteButtons(page)) {
      Entry e{page, b.ComponentClass->ClassName(), ParentName(b.ComponentClass), "", ""};
      if (b.Bitmap) {
        // The palette draws a button's bitmap with its bottom-left colour as the background.
        const TRgbaImage image = DecodeBitmap(b.Bitmap, b.BitmapSize, true);
        e.Icon = std::to_string(image.Width) + "x" + std::to_string(image.Height);
        if (iconDir) {
          // Class names are identifiers, so the file name needs no conversion.
          e.File = (std::filesystem::path(*iconDir) / (e.Class.str() + ".png")).string();
          WritePng(image, e.File);
        }
      }
      entries.push_back(e);
    }
  }
  for (Classes::TComponentClass c : GetNoIconClasses())
    entries.push_back({AnsiString(), c->ClassName(), ParentName(c), "", ""});

  if (Args.Has("csv")) {
    CsvWriter csv(std::cout);
    csv.WriteRow({"page", "class", "parent", "icon", "file"});
    for (const Entry& e : entries)
      csv.WriteRow({ToUtf8(e.Page), ToUtf8(e.Class), ToUtf8(e.Parent), e.Icon, e.File});
  } else {
    PrintListing(path, package.Module(), entries);
  }
  package.Unload();
  return ExitOk;
}

}  // namespace cli
