// A fake package whose Register procedure first registers a class of its own, then a different
// class under the name the fake package FAKEPKG already uses.
#include "FakeUnits.h"
#include "vcl/Classes.h"

class TFakeDbQuery : public TComponent {
  VCL_DECLARE_CLASS(TFakeDbQuery)
 public:
  explicit TFakeDbQuery(TComponent* AOwner) : TComponent(AOwner) {}
};
VCL_IMPLEMENT_CLASS(TFakeDbQuery, TComponent) {}

class TFakeClashHelper : public TComponent {
  VCL_DECLARE_CLASS(TFakeClashHelper)
 public:
  explicit TFakeClashHelper(TComponent* AOwner) : TComponent(AOwner) {}
};
VCL_IMPLEMENT_CLASS(TFakeClashHelper, TComponent) {}

namespace Fakeclash {
FAKE_API void Register() {
  TComponentClass helper[] = {TFakeClashHelper::StaticClass()};
  RegisterComponents("Clash", helper, 0);
  TComponentClass clashing[] = {TFakeDbQuery::StaticClass()};
  RegisterComponents("Data Access", clashing, 0);
}
}  // namespace Fakeclash

extern "C" FAKE_API void Initialize() {}
extern "C" FAKE_API void Finalize() {}
