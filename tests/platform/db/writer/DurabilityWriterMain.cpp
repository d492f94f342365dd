// The durability test's writer on Windows, where a test cannot fork a copy of itself:
// durability_writer FILE FIRST posts rows into FILE from id FIRST on and writes each acknowledged
// id to its standard output.
#include <fcntl.h>
#include <io.h>

#include <cstdlib>

#include "platform/db/DurabilityWriter.h"

int main(int argc, char** argv) {
  if (argc != 3) return 4;
  _setmode(1, _O_BINARY);  // raw ids, no line-end translation
  voskel::test::PostRows(argv[1], std::strtoll(argv[2], nullptr, 10), 1);
}
