// A value, or the reason there is none, for a person: the one way the host
// libraries (emulator/, pictures/, dosrun/, terminal/) say that something failed.
//
//   base::Result<Image> DrawScreen(...);   return image;  or  return base::Failure{"why"};
//   base::Result<void> Write(...);         return {};     or  return base::Failure{"why"};
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace base {

// Why something could not be done: a phrase that completes "cannot ...: ".
struct Failure {
  std::string why;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Failure failure) : why_(std::move(failure.why)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

  // Empty when there is a value.
  const std::string& error() const { return why_; }

 private:
  std::optional<T> value_;
  std::string why_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failed_(true), why_(std::move(failure.why)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return why_; }

 private:
  bool failed_ = false;
  std::string why_;
};

}  // namespace base
