// The POSIX line reader: libedit's editor and history at a terminal, plain reads of standard
// input elsewhere.
#if !defined(_WIN32)
#include "LineReader.h"

#include <fcntl.h>
#include <histedit.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "Console.h"
#include "Interrupts.h"

namespace cli {

namespace {

constexpr int kHistorySize = 1000;

// libedit asks for the prompt through a callback that has only the editor.
std::string gPrompt;

extern "C" char* PromptText(EditLine*) {
  return &gPrompt[0];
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
  bool SaveFailed = false;
};

LineReader::LineReader(bool Edit, std::string HistoryFile) : FState(new State) {
  FState->Edit = Edit;
  if (!Edit) return;
  FState->HistoryFile = std::move(HistoryFile);
  HistEvent event;
  FState->Lines = history_init();
  history(FState->Lines, &event, H_SETSIZE, kHistorySize);
  history(FState->Lines, &event, H_SETUNIQUE, 1);
  if (!FState->HistoryFile.empty())
    history(FState->Lines, &event, H_LOAD, FState->HistoryFile.c_str());
  FState->Editor = el_init("voskel", stdin, stdout, stderr);
  el_set(FState->Editor, EL_EDITOR, "emacs");
  el_set(FState->Editor, EL_PROMPT, PromptText);
  el_set(FState->Editor, EL_HIST, history, FState->Lines);
  // The user's own bindings from ~/.editrc.
  el_source(FState->Editor, nullptr);
}

LineReader::~LineReader() {
  if (FState->Editor) el_end(FState->Editor);
  if (FState->Lines) history_end(FState->Lines);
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
  const char* text = el_gets(FState->Editor, &count);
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
  history(FState->Lines, &event, H_ENTER, Line.c_str());
  if (FState->HistoryFile.empty() || FState->SaveFailed) return;
  // Written through a descriptor made 0600 rather than by the library, which would leave the
  // mode to the umask; a link in its place is not followed.
  const int fd = ::open(FState->HistoryFile.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  FILE* file = fd >= 0 && ::fchmod(fd, 0600) == 0 ? ::fdopen(fd, "w") : nullptr;
  const bool saved = file && history(FState->Lines, &event, H_SAVE_FP, file) >= 0;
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
