/*
 * Fixed-size arrays of one and two dimensions whose element access passes through a private check,
 * which turns subscripts counted from 1 into an offset from 0 or throws std::out_of_range. The
 * elements lie inside the object, so copying an array copies them. Filling and iterating work on
 * the whole storage and need no check.
 */
#pragma once

// Arrays counted from 1, as the globals are numbered. An index of 0 or
// past the end is refused, so an off-by-one shows at once.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace core {

template <class T, std::size_t N>
class Array1 {
public:
    static constexpr std::size_t size() { return N; }

    T& at(std::size_t n) { return v_[check(n)]; }
    const T& at(std::size_t n) const { return v_[check(n)]; }
    T& operator()(std::size_t n) { return at(n); }
    const T& operator()(std::size_t n) const { return at(n); }

    void fill(const T& value) { v_.fill(value); }
    auto begin() { return v_.begin(); }
    auto end() { return v_.end(); }
    auto begin() const { return v_.begin(); }
    auto end() const { return v_.end(); }

private:
    static std::size_t check(std::size_t n) {
        // The subscript is unsigned, so a negative argument arrives as a huge number and fails the
        // upper test.
        if (n < 1 || n > N)
            throw std::out_of_range("subscript " + std::to_string(n) + " outside 1.." +
                                    std::to_string(N));
        return n - 1;
    }
    // The braces value-initialize the elements: numbers start at zero and pointers at null.
    std::array<T, N> v_{};
};

template <class T, std::size_t R, std::size_t C>
class Matrix1 {
public:
    static constexpr std::size_t rows() { return R; }
    static constexpr std::size_t columns() { return C; }

    T& at(std::size_t r, std::size_t c) { return v_[check(r, c)]; }
    const T& at(std::size_t r, std::size_t c) const { return v_[check(r, c)]; }
    T& operator()(std::size_t r, std::size_t c) { return at(r, c); }
    const T& operator()(std::size_t r, std::size_t c) const { return at(r, c); }

    void fill(const T& value) { v_.fill(value); }

private:
    static std::size_t check(std::size_t r, std::size_t c) {
        // Each subscript is tested by itself: (1, C + 1) would otherwise land unnoticed on (2, 1).
        if (r < 1 || r > R || c < 1 || c > C)
            throw std::out_of_range("subscript (" + std::to_string(r) + ", " + std::to_string(c) +
                                    ") outside (1.." + std::to_string(R) + ", 1.." +
                                    std::to_string(C) + ")");
        // Stored row by row: with C = 15, (2, 3) gives 1 * 15 + 2 = 17.
        return (r - 1) * C + (c - 1);
    }
    std::array<T, R * C> v_{};
};

}  // namespace core
