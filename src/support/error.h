#pragma once

#include <expected>
#include <string>
#include <utility>

namespace korvalun {

// The one failure value of the program: a readable message that a caller can show or pass on.
struct Error {
    std::string message;
};

template <typename T>
using Result = std::expected<T, Error>;

[[nodiscard]] inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected<Error>(Error{std::move(message)});
}

}  // namespace korvalun
