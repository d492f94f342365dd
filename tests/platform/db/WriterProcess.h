// A writer process that the durability test kills at a moment of its choosing: a forked copy of
// the test program on POSIX systems (WriterProcess.cpp), the durability_writer program started
// beside the test program on Windows (WriterProcessWindows.cpp). Either reports each id whose
// Post returned over a pipe.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/DurabilityWriter.h"

namespace voskel::test {

class WriterProcess {
 public:
  // Starts a writer storing ids First, First + 1, ... into File (PostRows); throws when it
  // cannot.
  WriterProcess(const std::string& File, std::int64_t First, WriteKind Kind);
  // A writer still running is killed and waited for.
  ~WriterProcess();
  WriterProcess(const WriterProcess&) = delete;
  WriterProcess& operator=(const WriterProcess&) = delete;

  // The next acknowledged id; false once the writer is gone and every report is read.
  bool NextId(std::int64_t& Id);
  // Ends the writer at once, as a crash or a power cut would: no clean-up runs in it.
  void Kill();
  // Waits for the writer to end; true when the kill ended it, false when it ended by itself.
  bool WaitKilled();

 private:
  // A process id and a descriptor, or a process handle and a pipe handle.
  std::intptr_t FProcess;
  std::intptr_t FReports;
  bool FEnded = false;
};

}  // namespace voskel::test
