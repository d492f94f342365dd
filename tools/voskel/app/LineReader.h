// The shell's input: lines typed at a terminal, edited and recalled with libedit (history kept
// in a file of the user's own), or lines read plainly from a file or a pipe, or from a Windows
// console, which has no line editing here.
#pragma once

#include <memory>
#include <string>

namespace cli {

class LineReader {
 public:
  enum class Result { Line, End, Interrupted };

  // Edit: prompt, edit and recall the lines (a terminal); HistoryFile, when not empty, is read
  // now and written (mode 0600) each time a line is remembered.
  LineReader(bool Edit, std::string HistoryFile);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, without its line end, into Line: End at the end of the input (Ctrl-D),
  // Interrupted when Ctrl-C came while waiting (the line typed so far is dropped).
  Result Read(const std::string& Prompt, std::string& Line);
  // Adds Line to the history and writes the history file; nothing when not editing.
  void Remember(const std::string& Line);

  // ${XDG_STATE_HOME:-~/.local/state}/voskel/history, its directory made (mode 0700) if need
  // be; empty when there is no home to put it in.
  static std::string DefaultHistoryFile();

 private:
  struct State;
  std::unique_ptr<State> FState;
};

}  // namespace cli
