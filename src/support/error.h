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

// Evaluates a Result; on failure returns its error from the enclosing function, otherwise
// yields the value (nothing for Result<void>). A GCC statement expression, marked as an
// extension so that pedantic warnings stay quiet; the enclosing function must return a
// Result too.
#define TRY(...)                                                             \
    __extension__({                                                          \
        auto&& korvalun_try_result_ = (__VA_ARGS__);                         \
        if (!korvalun_try_result_) {                                         \
            return std::unexpected(std::move(korvalun_try_result_).error()); \
        }                                                                    \
        std::move(korvalun_try_result_).value();                             \
    })
