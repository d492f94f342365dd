// The component palette registry: RegisterComponents puts buttons on pages, RegisterNoIcon makes
// classes known to the design host without one, and UnRegisterModuleClasses forgets a module's
// classes before it is unloaded.
#include "PaletteRegistry.h"

#include <algorithm>

namespace Classes {

namespace detail {

// Holds the one palette that the whole process shares, created on the first call.
// RegisterComponents and RegisterNoIcon validate their array, take the palette's Lock and add the
// classes not yet present in their own list, after a check that no other class uses the name.
// UnRegisterModuleClasses undoes this by module handle, which is why entries record the module of
// their class. Palette buttons also go into the class registry; classes without an icon do not.
TPalette& Palette() {
  static TPalette palette;
  return palette;
}

}  // namespace detail

namespace {

using detail::Palette;
using detail::TPalette;

// HighIndex is the index of the last element, not a count: three classes are passed as 2 and an
// empty array as -1. The whole array is checked before the callers add anything.
void CheckClasses(TComponentClass const* Classes, int HighIndex) {
  if (HighIndex < -1) throw EComponentError("Invalid component class array size");
  if (HighIndex >= 0 && !Classes) throw EComponentError("Invalid component class array");
  const TComponentClass component = TComponent::StaticClass();
  for (int i = 0; i <= HighIndex; ++i) {
    if (!Classes[i]) throw EComponentError("Cannot register a null component class");
    if (!Classes[i]->InheritsFrom(component))
      throw EComponentError("Class " + Classes[i]->ClassName() + " is not a component class");
  }
}

bool HasButton(const TPalette& P, TComponentClass C) {
  for (const auto& page : P.Pages)
    for (const auto& b : page.Buttons)
      if (b.ComponentClass == C) return true;
  return false;
}

bool HasNoIcon(const TPalette& P, TComponentClass C) {
  return std::any_of(P.NoIcon.begin(), P.NoIcon.end(),
                     [C](const detail::TNoIconEntry& e) { return e.ComponentClass == C; });
}

// The design host names classes in its lists: two different classes may not share a name there.
void CheckNameFree(const TPalette& P, TComponentClass C) {
  // A class never clashes with itself, so one already registered without an icon can still get a
  // button, and the other way round.
  auto clash = [C](TComponentClass other) {
    return other != C && Sysutils::SameText(other->ClassName(), C->ClassName());
  };
  bool taken = std::any_of(P.NoIcon.begin(), P.NoIcon.end(),
                           [&](const detail::TNoIconEntry& e) { return clash(e.ComponentClass); });
  for (const auto& page : P.Pages)
    for (const auto& b : page.Buttons) taken = taken || clash(b.ComponentClass);
  if (taken) throw EComponentError("A component class named " + C->ClassName() + " already exists");
}

}  // namespace

void RegisterComponents(const AnsiString& Page, TComponentClass const* ComponentClasses,
                        int ComponentClasses_Size) {
  if (Sysutils::Trim(Page).IsEmpty()) throw EComponentError("Invalid palette page name");
  CheckClasses(ComponentClasses, ComponentClasses_Size);
  TPalette& p = Palette();
  std::lock_guard<std::recursive_mutex> guard(p.Lock);
  for (int i = 0; i <= ComponentClasses_Size; ++i) {
    const TComponentClass c = ComponentClasses[i];
    if (HasButton(p, c)) continue;  // a class has one button, where it was first registered
    CheckNameFree(p, c);
    // A component on the palette can be dropped on a form, so stored forms must find it.
    RegisterClass(c);
    const Windows::HMODULE module = Windows::FindHInstance(c);
    const Windows::HRSRC bitmap =
        Windows::FindResource(module, Sysutils::UpperCase(c->ClassName()).c_str(), RT_BITMAP);
    auto page = std::find_if(p.Pages.begin(), p.Pages.end(), [&](const detail::TPageEntry& e) {
      return Sysutils::SameText(e.Name, Page);
    });
    // The first class for a page creates it, so pages keep the order in which they first appeared.
    // The name's case is that of the first registration.
    if (page == p.Pages.end()) page = p.Pages.insert(p.Pages.end(), detail::TPageEntry{Page, {}});
    page->Buttons.push_back({c, module, bitmap});
  }
}

void RegisterNoIcon(TComponentClass const* ComponentClasses, int ComponentClasses_Size) {
  CheckClasses(ComponentClasses, ComponentClasses_Size);
  TPalette& p = Palette();
  std::lock_guard<std::recursive_mutex> guard(p.Lock);
  for (int i = 0; i <= ComponentClasses_Size; ++i) {
    const TComponentClass c = ComponentClasses[i];
    if (HasNoIcon(p, c)) continue;
    CheckNameFree(p, c);
    p.NoIcon.push_back({c, Windows::FindHInstance(c)});
  }
}

void UnRegisterModuleClasses(Windows::HMODULE Module) {
  if (!Module) return;
  TPalette& p = Palette();
  {
    // The lock covers only the palette's lists and is released before the registry is touched
    // below.
    std::lock_guard<std::recursive_mutex> guard(p.Lock);
    for (auto& page : p.Pages) {
      auto& b = page.Buttons;
      b.erase(std::remove_if(b.begin(), b.end(),
                             [&](const detail::TButtonEntry& e) { return e.Module == Module; }),
              b.end());
    }
    // Runs after the buttons are removed, since only then is it known which pages have become
    // empty.
    p.Pages.erase(std::remove_if(p.Pages.begin(), p.Pages.end(),
                                 [](const detail::TPageEntry& e) { return e.Buttons.empty(); }),
                  p.Pages.end());
    p.NoIcon.erase(
        std::remove_if(p.NoIcon.begin(), p.NoIcon.end(),
                       [&](const detail::TNoIconEntry& e) { return e.Module == Module; }),
        p.NoIcon.end());
  }
  // Walks a copy of the registry's list, so UnRegisterClass can erase entries and take the
  // registry lock on each call without disturbing the loop.
  for (TPersistentClass c : GetRegisteredClasses())
    if (Windows::FindHInstance(c) == Module) UnRegisterClass(c);
}

}  // namespace Classes
