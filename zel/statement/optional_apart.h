#pragma once
#include <memory>
#include <optional>

namespace zel::models {

// An optional value held apart from the record it belongs to: the size of a
// pointer while it is absent, for a member most of a few hundred thousand
// records leave empty. It reads and compares as std::optional does, and a
// copy copies the value.
template <class T>
class OptionalApart {
public:
  OptionalApart() = default;
  OptionalApart(std::nullopt_t) {}                                          // NOLINT(google-explicit-constructor)
  OptionalApart(const T& value) : held_(std::make_unique<T>(value)) {}      // NOLINT(google-explicit-constructor)
  OptionalApart(const std::optional<T>& value)                              // NOLINT(google-explicit-constructor)
      : held_(value ? std::make_unique<T>(*value) : nullptr) {}
  OptionalApart(const OptionalApart& other) : held_(other.held_ ? std::make_unique<T>(*other.held_) : nullptr) {}
  OptionalApart(OptionalApart&&) noexcept = default;
  OptionalApart& operator=(const OptionalApart& other) {
    if (this != &other) held_ = other.held_ ? std::make_unique<T>(*other.held_) : nullptr;
    return *this;
  }
  OptionalApart& operator=(OptionalApart&&) noexcept = default;

  bool has_value() const { return held_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  T& operator*() { return *held_; }
  const T& operator*() const { return *held_; }
  T* operator->() { return held_.get(); }
  const T* operator->() const { return held_.get(); }
  void reset() { held_.reset(); }

  operator std::optional<T>() const {  // NOLINT(google-explicit-constructor)
    return held_ ? std::optional<T>(*held_) : std::nullopt;
  }

  friend bool operator==(const OptionalApart& a, const OptionalApart& b) {
    return a.held_ && b.held_ ? *a.held_ == *b.held_ : a.has_value() == b.has_value();
  }
  friend bool operator==(const OptionalApart& a, const T& b) { return a.held_ && *a.held_ == b; }

private:
  std::unique_ptr<T> held_;
};

}  // namespace zel::models
