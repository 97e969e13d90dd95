#pragma once
// Failures are values: a step returns its value or an error text.
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace vt {

struct Err {
  std::string text;
};

inline Err err(std::string text) { return Err{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Err e) : v_(std::in_place_index<1>, std::move(e.text)) {}
  // From a result whose value converts (json and ordered_json answers).
  template <class U>
  requires(!std::is_same_v<U, T> && std::is_constructible_v<T, const U&>) Result(const Result<U>& other)
      : v_(other.ok() ? std::variant<T, std::string>(std::in_place_index<0>, T(other.value()))
                      : std::variant<T, std::string>(std::in_place_index<1>, other.error())) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }

  const std::string& error() const { return std::get<1>(v_); }
  // Hands the error on to a caller of another result type.
  Err take_error() const { return Err{error()}; }

 private:
  std::variant<T, std::string> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Err e) : error_(std::move(e.text)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }
  Err take_error() const { return Err{error_}; }

 private:
  std::string error_;
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace vt

// Propagates a failure of `expr` out of the enclosing function.
#define VT_TRY(expr)                                    \
  do {                                                  \
    auto vt_try_r_ = (expr);                            \
    if (!vt_try_r_.ok()) return vt_try_r_.take_error(); \
  } while (0)

// Declares `var` holding the value of a result, or propagates its failure
// out of the enclosing function. Not for the body of an unbraced if or loop.
#define VT_TRY_ASSIGN(var, ...)                                                 \
  auto vt_try_assign_##var##_ = (__VA_ARGS__);                                  \
  if (!vt_try_assign_##var##_.ok()) return vt_try_assign_##var##_.take_error(); \
  auto var = std::move(vt_try_assign_##var##_).value()
