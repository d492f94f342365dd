// The class registry: persistent classes that stored forms may name, found by name regardless of
// case.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "vcl/Classes.h"

namespace Classes {

namespace {

// Maps upper-cased class names to classes in one process-wide table, guarded by its mutex. Every
// lookup and change builds its key here, which is what makes names case-insensitive. RegisterClass
// adds a class with its persistent ancestors, while UnRegisterClass takes out just the class it is
// given.
std::string Key(const AnsiString& Name) {
  return Sysutils::UpperCase(Name).str();
}

struct TRegistry {
  std::mutex Lock;
  std::map<std::string, TPersistentClass> Classes;
};

// Built on first use so that units starting up in any order can register.
TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

}  // namespace

void RegisterClass(TPersistentClass AClass) {
  if (!AClass) throw EFilerError("Cannot register a null class");
  TPersistentClass persistent = TPersistent::StaticClass();
  if (!AClass->InheritsFrom(persistent))
    throw EFilerError("Class " + AClass->ClassName() + " is not a persistent class");

  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  // Check the whole chain first, so a clash leaves the registry as it was.
  std::vector<TPersistentClass> chain;
  // Climbs from AClass through its parents up to TPersistent. Classes already present under their
  // own name are skipped, so registering twice is harmless.
  for (TPersistentClass c = AClass; c && c->InheritsFrom(persistent); c = c->ClassParent()) {
    auto it = r.Classes.find(Key(c->ClassName()));
    if (it == r.Classes.end())
      chain.push_back(c);
    else if (it->second != c)
      throw EFilerError("A class named " + c->ClassName() + " already exists");
  }
  for (TPersistentClass c : chain) r.Classes.emplace(Key(c->ClassName()), c);
}

void RegisterClasses(TPersistentClass const* AClasses, int AClasses_Size) {
  // The size is the last index, so -1 means an empty array and 0 means one class.
  if (AClasses_Size < 0) return;
  if (!AClasses) throw EFilerError("Cannot register classes from a null array");
  for (int i = 0; i <= AClasses_Size; ++i) RegisterClass(AClasses[i]);
}

void UnRegisterClass(TPersistentClass AClass) {
  if (!AClass) return;
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  auto it = r.Classes.find(Key(AClass->ClassName()));
  // The name alone is not enough: a different class registered under it must stay.
  if (it != r.Classes.end() && it->second == AClass) r.Classes.erase(it);
}

TPersistentClass GetClass(const AnsiString& ClassName) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  auto it = r.Classes.find(Key(ClassName));
  return it == r.Classes.end() ? nullptr : it->second;
}

TPersistentClass FindClass(const AnsiString& ClassName) {
  TPersistentClass found = GetClass(ClassName);
  if (!found) throw EClassNotFound("Class " + ClassName + " not found");
  return found;
}

// Returns a copy in order of upper-cased name, so callers can change the registry while going
// through it.
std::vector<TPersistentClass> GetRegisteredClasses() {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  std::vector<TPersistentClass> classes;
  classes.reserve(r.Classes.size());
  for (const auto& entry : r.Classes) classes.push_back(entry.second);
  return classes;
}

}  // namespace Classes
