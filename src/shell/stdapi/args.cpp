/*
 * Turns the JSON arguments of a command into typed C++ values, or into an error that names the
 * argument at fault. Each reader first finds the member by name, then checks its type and limits,
 * and only then converts it. The required readers go through member, which makes absence an error;
 * the optional ones go through optional_member and report absence as an empty optional. No state
 * is kept between calls.
 */
#include <cmath>

#include "shell/stdapi/budgets.h"
#include "shell/stdapi/handler.h"

namespace korvalun::shell::stdapi {

namespace {

std::string quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

std::unexpected<Error> wrong_type(std::string_view name, std::string_view what) {
    return error("argument " + quoted(name) + " must be " + std::string(what));
}

// An optional argument is present unless absent or null.
Result<const nlohmann::json*> optional_member(const nlohmann::json& args, std::string_view name) {
    // A call without any arguments arrives as null and counts as having every argument absent; an
    // array or a plain value is refused below.
    if (args.is_null())
        return nullptr;
    if (!args.is_object())
        return error("arguments must be an object");
    auto it = args.find(name);
    if (it == args.end() || it->is_null())
        return nullptr;
    // The pointer leads into args, so it is good only while args lives unchanged.
    return &*it;
}

Result<std::int64_t> to_int(const nlohmann::json& v, std::string_view name, std::int64_t min,
                            std::int64_t max) {
    std::string range = "an integer from " + std::to_string(min) + " to " + std::to_string(max);
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(max))
                return wrong_type(name, range);
            return static_cast<std::int64_t>(u);
        }
        auto i = v.get<std::int64_t>();
        if (i < min || i > max)
            return wrong_type(name, range);
        return i;
    }
    if (v.is_number_float()) {
        // Numbers may arrive as doubles from the page's script engine.
        double d = v.get<double>();
        // These tests come before the cast because converting a double that does not fit the
        // integer type is undefined. With a range of 0 to 255, 3.0 becomes 3, while 3.5 and 256.0
        // are refused.
        if (!std::isfinite(d) || std::floor(d) != d || d < static_cast<double>(min) ||
            d > static_cast<double>(max)) {
            return wrong_type(name, range);
        }
        return static_cast<std::int64_t>(d);
    }
    // Nothing is coerced: the string "5" and the value true are refused like any other non-number.
    return wrong_type(name, range);
}

}  // namespace

// On success the pointer is never null, which is why the required readers use it without a test.
Result<const nlohmann::json*> member(const nlohmann::json& args, std::string_view name) {
    const auto* v = TRY(optional_member(args, name));
    if (v == nullptr)
        return error("missing argument " + quoted(name));
    return v;
}

Result<std::string> text_of(const nlohmann::json& value, std::string_view name) {
    if (!value.is_string())
        return wrong_type(name, "a string");
    // Taken by reference so that an overlong text is refused before it is copied.
    const auto& text = value.get_ref<const std::string&>();
    TRY(within_text_limit(name, text));
    return text;
}

Result<std::string> string_arg(const nlohmann::json& args, std::string_view name) {
    const auto* v = TRY(member(args, name));
    return text_of(*v, name);
}

Result<bool> bool_arg(const nlohmann::json& args, std::string_view name) {
    const auto* v = TRY(member(args, name));
    if (!v->is_boolean())
        return wrong_type(name, "a boolean");
    return v->get<bool>();
}

Result<std::int64_t> int_arg(const nlohmann::json& args, std::string_view name, std::int64_t min,
                             std::int64_t max) {
    const auto* v = TRY(member(args, name));
    return to_int(*v, name, min, max);
}

// Only absence or null gives an empty optional; a value that is present but unfit is still an
// error.
Result<std::optional<std::int64_t>> optional_int_arg(const nlohmann::json& args,
                                                     std::string_view name, std::int64_t min,
                                                     std::int64_t max) {
    const auto* v = TRY(optional_member(args, name));
    if (v == nullptr)
        return std::nullopt;
    return TRY(to_int(*v, name, min, max));
}

Result<std::optional<std::string>> optional_string_arg(const nlohmann::json& args,
                                                       std::string_view name) {
    const auto* v = TRY(optional_member(args, name));
    if (v == nullptr)
        return std::nullopt;
    return TRY(text_of(*v, name));
}

// Keeps three outcomes apart: true, false and not given, so the caller can choose its own default.
Result<std::optional<bool>> optional_bool_arg(const nlohmann::json& args, std::string_view name) {
    const auto* v = TRY(optional_member(args, name));
    if (v == nullptr)
        return std::nullopt;
    if (!v->is_boolean())
        return wrong_type(name, "a boolean");
    return v->get<bool>();
}

Result<std::string> bytes_arg(const nlohmann::json& args, std::string_view name,
                              std::size_t max_size) {
    const auto* v = TRY(member(args, name));
    const nlohmann::json& a = *v;
    if (!a.is_array())
        return wrong_type(name, "an array of bytes (integers 0-255)");
    // The length is checked before memory is reserved and before the elements are walked.
    if (a.size() > max_size) {
        return error("argument " + quoted(name) + " is larger than " + std::to_string(max_size) +
                     " bytes");
    }
    std::string out;
    out.reserve(a.size());
    for (const nlohmann::json& b : a) {
        // The element's own error is dropped for one that describes the whole array, since the
        // element has no name of its own.
        auto i = to_int(b, name, 0, 255);
        if (!i)
            return wrong_type(name, "an array of bytes (integers 0-255)");
        // The string serves as a byte buffer: [65, 0, 255] becomes three bytes, the zero included.
        out.push_back(static_cast<char>(static_cast<unsigned char>(*i)));
    }
    return out;
}

Result<std::uint64_t> id_arg(const nlohmann::json& args, std::string_view name) {
    auto i = TRY(int_arg(args, name, 1, max_safe_integer));
    return static_cast<std::uint64_t>(i);
}

}  // namespace korvalun::shell::stdapi
