// The durability test's writer on Windows, where a test cannot fork a copy of itself:
// durability_writer FILE FIRST posts|scripts stores rows into FILE from id FIRST on and writes
// each acknowledged id to its standard output.
#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <cstring>

#include "platform/db/DurabilityWriter.h"

int main(int argc, char** argv) {
  if (argc != 4) return 4;
  _setmode(1, _O_BINARY);  // raw ids, no line-end translation
  const bool scripts = std::strcmp(argv[3], "scripts") == 0;
  voskel::test::PostRows(
      argv[1], std::strtoll(argv[2], nullptr, 10), 1,
      scripts ? voskel::test::WriteKind::Scripts : voskel::test::WriteKind::Posts);
}
