// The POSIX line reader: libedit's editor and history at a terminal, plain reads of standard
// input elsewhere. libedit is loaded by the first reader that edits rather than with the module,
// so that every other command starts without it and the libraries it needs.
#if !defined(_WIN32)
#include "LineReader.h"

#include <fcntl.h>
#include <histedit.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iostream>

#include "Console.h"
#include "Interrupts.h"
#include "SystemLibrary.h"
#include "TerminalCharacter.h"

// Every libedit function the reader calls.
// clang-format off
#define CLI_LIBEDIT_FUNCTIONS(X)                                                        \
  X(history_init) X(history) X(history_end) X(el_init) X(el_set) X(el_get) X(el_source) \
  X(el_gets) X(el_end)
// clang-format on

namespace cli {

namespace {

constexpr int kHistorySize = 1000;

struct TLibEdit {
#define CLI_LIBEDIT_POINTER(Name) decltype(&::Name) Name = nullptr;
  CLI_LIBEDIT_FUNCTIONS(CLI_LIBEDIT_POINTER)
#undef CLI_LIBEDIT_POINTER
};

// Loaded once, for good: the editor's signal handlers and terminal settings live in it.
const TLibEdit& LibEdit() {
  static const TLibEdit lib = [] {
    void* library = LoadSystemLibrary(CLI_LIBEDIT_SONAME,
                                      "the line editing at a terminal (a file or a pipe "
                                      "as standard input needs none)");
    TLibEdit loaded;
#define CLI_LIBEDIT_RESOLVE(Name)                    \
  loaded.Name = reinterpret_cast<decltype(&::Name)>( \
      SystemLibrarySymbol(library, CLI_LIBEDIT_SONAME, #Name));
    CLI_LIBEDIT_FUNCTIONS(CLI_LIBEDIT_RESOLVE)
#undef CLI_LIBEDIT_RESOLVE
    return loaded;
  }();
  return lib;
}

// libedit asks for the prompt through a callback that has only the editor.
std::string gPrompt;

extern "C" char* PromptText(EditLine*) {
  return &gPrompt[0];
}

// The editor's input, handed to its read function as the editor's client data.
struct TEditorInput {
  int Fd = -1;
  std::mbstate_t Shift{};
};

// Read by the editor in place of its own read(), which would sleep through a Ctrl-C that came
// just before it began.
extern "C" int ReadEditorCharacter(EditLine* Editor, wchar_t* Character) {
  void* data = nullptr;
  LibEdit().el_get(Editor, EL_CLIENTDATA, &data);
  auto* input = static_cast<TEditorInput*>(data);
  switch (ReadTerminalCharacter(input->Fd, input->Shift, *Character)) {
    case TerminalRead::Character:
      return 1;
    case TerminalRead::End:
      return 0;
    case TerminalRead::Interrupted:
      errno = EINTR;
      return -1;
    case TerminalRead::Failed:
      break;
  }
  return -1;
}

bool MakeDirectory(const std::string& Path) {
  return ::mkdir(Path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

struct LineReader::State {
  bool Edit = false;
  std::string HistoryFile;
  EditLine* Editor = nullptr;
  History* Lines = nullptr;
  TEditorInput Input;
  bool SaveFailed = false;
};

LineReader::LineReader(bool Edit, std::string HistoryFile) : FState(new State) {
  FState->Edit = Edit;
  if (!Edit) return;
  FState->HistoryFile = std::move(HistoryFile);
  const TLibEdit& edit = LibEdit();
  HistEvent event;
  FState->Lines = edit.history_init();
  edit.history(FState->Lines, &event, H_SETSIZE, kHistorySize);
  edit.history(FState->Lines, &event, H_SETUNIQUE, 1);
  if (!FState->HistoryFile.empty())
    edit.history(FState->Lines, &event, H_LOAD, FState->HistoryFile.c_str());
  FState->Editor = edit.el_init("voskel", stdin, stdout, stderr);
  edit.el_set(FState->Editor, EL_EDITOR, "emacs");
  edit.el_set(FState->Editor, EL_PROMPT, PromptText);
  edit.el_set(FState->Editor, EL_HIST, edit.history, FState->Lines);
  FState->Input.Fd = fileno(stdin);
  edit.el_set(FState->Editor, EL_CLIENTDATA, &FState->Input);
  edit.el_set(FState->Editor, EL_GETCFN, ReadEditorCharacter);
  // The user's own bindings from ~/.editrc.
  edit.el_source(FState->Editor, nullptr);
}

LineReader::~LineReader() {
  if (FState->Editor) LibEdit().el_end(FState->Editor);
  if (FState->Lines) LibEdit().history_end(FState->Lines);
}

LineReader::Result LineReader::Read(const std::string& Prompt, std::string& Line) {
  if (!FState->Edit) {
    if (std::getline(std::cin, Line)) return Result::Line;
    if (InterruptSignal()) {
      std::cin.clear();
      return Result::Interrupted;
    }
    return Result::End;
  }
  gPrompt = Prompt;
  int count = 0;
  const char* text = LibEdit().el_gets(FState->Editor, &count);
  if (!text || count < 0) {
    if (InterruptSignal()) {
      // The editor leaves the cursor on the dropped line.
      std::cout << std::endl;
      return Result::Interrupted;
    }
    if (count < 0 && errno == EINTR) return Result::Interrupted;
    return Result::End;
  }
  Line.assign(text, static_cast<std::size_t>(count));
  while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r')) Line.pop_back();
  return Result::Line;
}

void LineReader::Remember(const std::string& Line) {
  if (!FState->Edit || Line.find_first_not_of(" \t") == std::string::npos) return;
  HistEvent event;
  LibEdit().history(FState->Lines, &event, H_ENTER, Line.c_str());
  if (FState->HistoryFile.empty() || FState->SaveFailed) return;
  // Written through a descriptor made 0600 rather than by the library, which would leave the
  // mode to the umask; a link in its place is not followed.
  const int fd = ::open(FState->HistoryFile.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  FILE* file = fd >= 0 && ::fchmod(fd, 0600) == 0 ? ::fdopen(fd, "w") : nullptr;
  const bool saved = file && LibEdit().history(FState->Lines, &event, H_SAVE_FP, file) >= 0;
  if (file) {
    if (std::fclose(file) != 0 && saved) FState->SaveFailed = true;
  } else if (fd >= 0) {
    ::close(fd);
  }
  if (!saved || FState->SaveFailed) {
    FState->SaveFailed = true;
    PrintNote("warning: cannot write the history file " + FState->HistoryFile +
              "; this session's lines are not kept");
  }
}

std::string LineReader::DefaultHistoryFile() {
  std::string directory;
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state == '/') {
    directory = state;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') return std::string();
    directory = std::string(home) + "/.local";
    if (!MakeDirectory(directory)) return std::string();
    directory += "/state";
  }
  if (!MakeDirectory(directory)) return std::string();
  directory += "/voskel";
  if (!MakeDirectory(directory)) return std::string();
  return directory + "/history";
}

}  // namespace cli
#endif
