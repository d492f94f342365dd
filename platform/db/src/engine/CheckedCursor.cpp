// The check runs before the statement, so a refused execution reads nothing.
#include "CheckedCursor.h"

namespace Db::Engine {

bool TCheckedCursor::Execute() {
  FCheck();
  return FCursor->Execute();
}

}  // namespace Db::Engine
