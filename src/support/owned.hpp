#pragma once

#include <type_traits>
#include <utility>

namespace vellumar {

// Owns one C handle and gives it back with `Release` when it goes: a pointer released with its
// library's free or unref function, or a descriptor closed with close. `Empty` is the value that
// holds nothing.
template <class T, auto Release, T Empty = T{}>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T handle) : handle_(handle) {}
  ~Owned() { reset(); }

  Owned(Owned&& other) noexcept : handle_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  T get() const { return handle_; }
  explicit operator bool() const { return handle_ != Empty; }
  T operator->() const requires std::is_pointer_v<T> { return handle_; }

  // Hands the handle over to the caller, who then releases it.
  T release() { return std::exchange(handle_, Empty); }

  void reset(T handle = Empty) {
    if (handle_ != Empty) Release(handle_);
    handle_ = handle;
  }

 private:
  T handle_ = Empty;
};

}  // namespace vellumar
