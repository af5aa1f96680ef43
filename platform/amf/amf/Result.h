#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <variant>

namespace amf {

// Why decoding stopped, and at which input byte.
struct Error
{
    std::string message;
    std::size_t offset = 0;
};

// A decoded value or the error that stopped decoding; decoding never throws.
template<typename T>
class [[nodiscard]] Result
{
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}

    [[nodiscard]] bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only valid when ok().
    [[nodiscard]] const T &value() const & { return *std::get_if<0>(&v_); }
    [[nodiscard]] T &value() & { return *std::get_if<0>(&v_); }
    [[nodiscard]] T &&value() && { return std::move(*std::get_if<0>(&v_)); }

    // Only valid when !ok().
    [[nodiscard]] const Error &error() const { return *std::get_if<1>(&v_); }

private:
    std::variant<T, Error> v_;
};

} // namespace amf
