// The DBCancel unit over the engines' registry of connections.
#include "vcl/DBCancel.h"

#include "engine/StatementCancel.h"

namespace Dbcancel {

void CancelStatements() noexcept {
  Db::Engine::CancelStatements();
}

bool GetCancelRequested() noexcept {
  return Db::Engine::CancelRequested();
}

void ResetCancel() noexcept {
  Db::Engine::ResetCancel();
}

}  // namespace Dbcancel
