#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include "storage_info/storage_info.h"
#include "storage_info/walk.h"

namespace korvalun::storage_info {
namespace {

struct Test {
    std::string_view sought;
    Category category;
};

// Tried in this order; the first one found anywhere in the path text decides.
constexpr std::array<Test, detail::no_match> tests{{
    {"/cachestorage/", Category::cache_storage},
    {"/indexeddb/", Category::indexed_db},
    {"/localstorage/", Category::local_storage},
    {"/local storage/", Category::local_storage},
    {"/networkcache/", Category::http_cache},
    {"/default/cache/", Category::http_cache},
    {"/webkit/", Category::other_web_data},
    {"/webview/", Category::other_web_data},
}};

constexpr bool longest_reach_fits() {
    std::size_t longest = 0;
    for (const auto& test : tests) {
        longest = std::max(longest, test.sought.size());
    }
    return longest == detail::match_reach + 1;
}
static_assert(longest_reach_fits());

bool is_ascii(std::string_view bytes) {
    return std::ranges::all_of(bytes, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ICU's conversions take int32_t lengths and report the needed size when the buffer is short,
// so each step runs at most twice.
std::u16string utf16_lossy(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');  // UTF-16 never needs more units than UTF-8 bytes
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, bytes.data(),
                         static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return out;
}

std::u16string lower(const std::u16string& text) {
    std::u16string out(text.size() + 8, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            u_strToLower(out.data(), static_cast<int32_t>(out.size()), text.data(),
                         static_cast<int32_t>(text.size()), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(length), u'\0');
            continue;
        }
        out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
        return out;
    }
    return {};
}

std::string utf8(const std::u16string& text) {
    std::string out(text.size() * 3, '\0');  // each UTF-16 unit needs at most three bytes
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                static_cast<int32_t>(text.size()), &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return out;
}

}  // namespace

std::string path_text(std::string_view path_bytes) {
    // Lower-casing ASCII with the full Unicode mapping gives ASCII lower-casing, and almost
    // every name on disk is ASCII: skip ICU for those.
    if (is_ascii(path_bytes)) {
        std::string out(path_bytes);
        for (char& c : out) {
            if (c == '\\') {
                c = '/';
            } else if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    }
    // Lengths past what ICU can take do not occur for names and paths of a real tree.
    if (path_bytes.size() > INT32_MAX / 4) {
        return {};
    }
    std::u16string text = utf16_lossy(path_bytes);
    for (char16_t& c : text) {
        if (c == u'\\') {
            c = u'/';
        }
    }
    return utf8(lower(text));
}

namespace detail {

std::size_t first_match(std::string_view text) {
    for (std::size_t i = 0; i < tests.size(); ++i) {
        if (text.find(tests[i].sought) != std::string_view::npos) {
            return i;
        }
    }
    return no_match;
}

Category category_of(std::size_t match) {
    return match < tests.size() ? tests[match].category : Category::other_app;
}

}  // namespace detail

Category classify(std::string_view text) {
    return detail::category_of(detail::first_match(text));
}

std::string_view category_key(Category category) {
    switch (category) {
        case Category::cache_storage:
            return "cacheStorageBytes";
        case Category::indexed_db:
            return "indexedDBBytes";
        case Category::local_storage:
            return "localStorageBytes";
        case Category::http_cache:
            return "httpCacheBytes";
        case Category::other_web_data:
            return "otherWebDataBytes";
        case Category::other_app:
            break;
    }
    return "otherAppBytes";
}

}  // namespace korvalun::storage_info
