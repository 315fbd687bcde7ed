/*
 * Carries either a success value or an error out of a function as one object. A failing function
 * returns err(x), whose Err wrapper converts into whatever Result the function declares, while a
 * plain value converts by itself. Callers test ok() before reaching for value() or error(), since
 * each accessor asserts the matching state.
 */
#pragma once
// A small result type: either a value or an error of the area's own error
// type. Failures travel as values; only start-up turns one into an exit.

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace vexo {

template <class E>
struct Err {
    E error;
};

template <class E>
Err<std::decay_t<E>> err(E&& e) {
    return Err<std::decay_t<E>>{std::forward<E>(e)};
}

template <class T, class E>
class [[nodiscard]] Result {
public:
    // The alternative is picked by index, so T and E may be the same type and still be told apart.
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    template <class E2>
    Result(Err<E2> e) : v_(std::in_place_index<1>, E(std::move(e.error))) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(v_); }
    const T& value() const& { assert(ok()); return std::get<0>(v_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const E& error() const { assert(!ok()); return std::get<1>(v_); }
    E& error() { assert(!ok()); return std::get<1>(v_); }

    bool operator==(const Result&) const = default;

private:
    std::variant<T, E> v_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    template <class E2>
    Result(Err<E2> e) : e_(E(std::move(e.error))), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const E& error() const { assert(failed_); return e_; }

    bool operator==(const Result&) const = default;

private:
    // A success also holds a default-built E, so E must be default-constructible; failed_ alone
    // tells the states apart.
    E e_{};
    bool failed_ = false;
};

}  // namespace vexo
