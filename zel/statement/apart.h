#pragma once
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>

namespace zel::models {

// A value held apart from the record it belongs to, which reads as the
// type's empty value while none is set: the size of a pointer for a member
// (a note, a list of findings) most of a few hundred thousand records never
// set. It reads and compares as its value; it is changed through edit(), or
// by assigning a whole value, and a copy copies the value.
template <class T>
class Apart {
public:
  Apart() = default;
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Apart> && std::is_constructible_v<T, U &&>)
  Apart(U&& value) {  // NOLINT(google-explicit-constructor)
    hold(T(std::forward<U>(value)));
  }
  Apart(std::initializer_list<typename T::value_type> values) { hold(T(values)); }
  Apart(const Apart& other) : held_(other.held_ ? std::make_unique<T>(*other.held_) : nullptr) {}
  Apart(Apart&&) noexcept = default;
  Apart& operator=(const Apart& other) {
    if (this != &other) held_ = other.held_ ? std::make_unique<T>(*other.held_) : nullptr;
    return *this;
  }
  Apart& operator=(Apart&&) noexcept = default;

  const T& get() const { return held_ ? *held_ : empty(); }
  operator const T&() const { return get(); }  // NOLINT(google-explicit-constructor)
  const T* operator->() const { return &get(); }
  // The value to change in place, made empty first when none is set.
  T& edit() {
    if (!held_) held_ = std::make_unique<T>();
    return *held_;
  }

  friend bool operator==(const Apart& a, const Apart& b) { return a.get() == b.get(); }
  template <class U>
    requires(!std::is_same_v<U, Apart>)
  friend bool operator==(const Apart& a, const U& b) {
    return a.get() == b;
  }

private:
  // An empty value reads as none does, so it takes no room of its own.
  void hold(T&& value) {
    if (!(value == empty())) held_ = std::make_unique<T>(std::move(value));
  }

  static const T& empty() {
    static const T none;
    return none;
  }

  std::unique_ptr<T> held_;
};

}  // namespace zel::models
