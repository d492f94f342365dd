// TCallable: the type of the framework's events and property accessors, a copyable holder of any
// function object with the given signature, as std::function is, without the weight that
// <functional> adds to every file that includes a component header.
//
//   TNotifyEvent OnChange = [&log](TObject*) { log.push_back("changed"); };
//   if (OnChange) OnChange(this);
//   OnChange = nullptr;  // empty again
//
// Unlike std::function it holds only what can be called as f(args...) (no pointers to members),
// and calling an empty one raises Sysutils::Exception.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "vcl/SysUtilsBase.h"

namespace System {

namespace detail {

[[noreturn]] inline void CallOfEmpty() {
  throw Sysutils::Exception("An unassigned event was called");
}

}  // namespace detail

template <class Signature>
class TCallable;

template <class R, class... Args>
class TCallable<R(Args...)> {
  template <class F>
  static constexpr bool Holds = !std::is_same_v<F, TCallable> && !std::is_member_pointer_v<F> &&
                                std::is_invocable_r_v<R, F&, Args...>;

 public:
  TCallable() noexcept = default;
  TCallable(std::nullptr_t) noexcept {}
  // A null function pointer gives an empty TCallable.
  template <class F, class D = std::decay_t<F>, class = std::enable_if_t<Holds<D>>>
  TCallable(F&& Target) {
    static_assert(std::is_copy_constructible_v<D>, "a TCallable is copied; its target must be too");
    if constexpr (std::is_pointer_v<std::remove_reference_t<F>>) {
      if (!Target) return;
    }
    if constexpr (TInline<D>::Fits) {
      ::new (static_cast<void*>(FStorage)) D(std::forward<F>(Target));
      FOps = &TInline<D>::Ops;
    } else {
      ::new (static_cast<void*>(FStorage)) D*(new D(std::forward<F>(Target)));
      FOps = &THeap<D>::Ops;
    }
  }
  TCallable(const TCallable& Other) {
    if (Other.FOps) Other.FOps->Copy(Other.FStorage, FStorage);
    FOps = Other.FOps;
  }
  TCallable(TCallable&& Other) noexcept { TakeFrom(Other); }
  ~TCallable() { Reset(); }

  TCallable& operator=(const TCallable& Other) {
    if (this != &Other) *this = TCallable(Other);
    return *this;
  }
  TCallable& operator=(TCallable&& Other) noexcept {
    if (this != &Other) {
      Reset();
      TakeFrom(Other);
    }
    return *this;
  }
  TCallable& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }
  template <class F, class = std::enable_if_t<Holds<std::decay_t<F>>>>
  TCallable& operator=(F&& Target) {
    return *this = TCallable(std::forward<F>(Target));
  }

  explicit operator bool() const noexcept { return FOps != nullptr; }

  R operator()(Args... A) const {
    if (!FOps) detail::CallOfEmpty();
    return FOps->Call(FStorage, std::forward<Args>(A)...);
  }

  friend bool operator==(const TCallable& F, std::nullptr_t) noexcept { return !F; }
  friend bool operator==(std::nullptr_t, const TCallable& F) noexcept { return !F; }
  friend bool operator!=(const TCallable& F, std::nullptr_t) noexcept { return bool(F); }
  friend bool operator!=(std::nullptr_t, const TCallable& F) noexcept { return bool(F); }

 private:
  // Room for a lambda that captures a few references or a pointer to a member function; larger
  // targets live on the heap.
  static constexpr std::size_t StorageSize = 3 * sizeof(void*);

  struct TOps {
    R (*Call)(void* Storage, Args&&... A);
    void (*Copy)(const void* From, void* To);
    // Move-constructs the target into To and ends the one in From.
    void (*Move)(void* From, void* To) noexcept;
    void (*Destroy)(void* Storage) noexcept;
  };

  template <class D>
  static R Invoke(D& Target, Args&&... A) {
    if constexpr (std::is_void_v<R>) {
      Target(std::forward<Args>(A)...);
    } else {
      return Target(std::forward<Args>(A)...);
    }
  }

  template <class D>
  struct TInline {
    static constexpr bool Fits = sizeof(D) <= StorageSize && alignof(D) <= alignof(void*) &&
                                 std::is_nothrow_move_constructible_v<D>;
    static D& Of(void* S) noexcept { return *std::launder(static_cast<D*>(S)); }
    static R Call(void* S, Args&&... A) { return Invoke(Of(S), std::forward<Args>(A)...); }
    static void Copy(const void* From, void* To) { ::new (To) D(Of(const_cast<void*>(From))); }
    static void Move(void* From, void* To) noexcept {
      ::new (To) D(std::move(Of(From)));
      Of(From).~D();
    }
    static void Destroy(void* S) noexcept { Of(S).~D(); }
    static constexpr TOps Ops{&Call, &Copy, &Move, &Destroy};
  };

  template <class D>
  struct THeap {
    static D*& Of(void* S) noexcept { return *std::launder(static_cast<D**>(S)); }
    static R Call(void* S, Args&&... A) { return Invoke(*Of(S), std::forward<Args>(A)...); }
    static void Copy(const void* From, void* To) {
      ::new (To) D*(new D(*Of(const_cast<void*>(From))));
    }
    static void Move(void* From, void* To) noexcept { ::new (To) D*(Of(From)); }
    static void Destroy(void* S) noexcept { delete Of(S); }
    static constexpr TOps Ops{&Call, &Copy, &Move, &Destroy};
  };

  void Reset() noexcept {
    if (FOps) {
      const TOps* ops = FOps;
      FOps = nullptr;
      ops->Destroy(FStorage);
    }
  }
  void TakeFrom(TCallable& Other) noexcept {
    if (Other.FOps) {
      Other.FOps->Move(Other.FStorage, FStorage);
      FOps = Other.FOps;
      Other.FOps = nullptr;
    }
  }

  const TOps* FOps = nullptr;
  alignas(void*) mutable unsigned char FStorage[StorageSize];
};

}  // namespace System
