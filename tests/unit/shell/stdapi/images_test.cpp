#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "helpers.h"
#include "shell/stdapi/budgets.h"

namespace korvalun::shell::stdapi::testing {
namespace {

using nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

std::uint32_t crc32(const Bytes& data, std::size_t from) {
    std::uint32_t c = 0xffffffffU;
    for (std::size_t i = from; i < data.size(); ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320U & (0U - (c & 1U)));
    }
    return ~c;
}

void put32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(Bytes& png, const char* type, const Bytes& data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32(png, crc32(png, start));
}

// A straight RGBA PNG with an uncompressed deflate stream: small enough to write here, and
// decoded by gdk-pixbuf like any other. Without pixels it is the header and the start of
// the data: enough for a decoder to learn the size, as from a huge image arriving.
// The signature and the header of a straight RGBA PNG of that size.
Bytes png_head(std::uint32_t width, std::uint32_t height) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    return out;
}

Bytes png(std::uint32_t width, std::uint32_t height, const Bytes* rgba) {
    Bytes out = png_head(width, height);
    if (rgba == nullptr) {
        chunk(out, "IDAT", {0x78, 0x01, 0, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0});
        return out;
    }
    Bytes raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        auto row = rgba->begin() + static_cast<std::ptrdiff_t>(y) * width * 4;
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(width) * 4);
    }
    Bytes z{0x78, 0x01, 1};  // one final stored block
    auto n = static_cast<std::uint16_t>(raw.size());
    z.insert(z.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                       static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
    z.insert(z.end(), raw.begin(), raw.end());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

// An all-transparent side x side PNG, compressed: a few dozen KB that decode to
// side * side * 4 bytes, as a page's small file can ask for a large image.
Bytes blank_png(std::uint32_t side) {
    const std::size_t row = std::size_t{side} * 4 + 1;  // filter byte, then zeros
    const Bytes raw(row * side, 0);
    g_autoptr(GZlibCompressor) zlib = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 9);
    Bytes z(raw.size() / 100 + 4096);
    gsize read = 0;
    gsize written = 0;
    GConverterResult done =
        g_converter_convert(G_CONVERTER(zlib), raw.data(), raw.size(), z.data(), z.size(),
                            G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
    EXPECT_EQ(done, G_CONVERTER_FINISHED);
    z.resize(written);
    Bytes out = png_head(side, side);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

// One 4096 x 4096 image decodes to 64 MiB: four fit in the document's budget.
const json& big_image() {
    static const json args = {{"bytes", blank_png(4096)}};
    return args;
}

const Bytes pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 8, 7, 6};  // 2 x 2

std::uint64_t rid(const Answer& a) {
    EXPECT_TRUE(a.has_value()) << a.error();
    return a.has_value() ? a->get<std::uint64_t>() : 0;
}

TEST_F(StdApi, ImagesRoundTrip) {
    std::uint64_t from_pixels =
        rid(call("image.from_rgba", {{"width", 2}, {"height", 2}, {"rgba", pixels}}));
    std::uint64_t from_png = rid(call("image.from_bytes", {{"bytes", png(2, 2, &pixels)}}));
    for (std::uint64_t id : {from_pixels, from_png}) {
        check({"image.size", {{"image", id}}, {{"width", 2}, {"height", 2}}});
        check({"image.rgba", {{"image", id}}, pixels});
    }
}

TEST_F(StdApi, ImageArguments) {
    std::uint64_t menu = rid(call("menu.new"));
    const Bytes big_header = png(20000, 20000, nullptr);
    const Case cases[] = {
        {"image.from_rgba",
         {{"width", 2}, {"height", 2}, {"rgba", {1, 2, 3}}},
         nullptr,
         "must hold width * height * 4 = 16 bytes, not 3"},
        {"image.from_rgba",
         {{"width", 1}, {"height", 1}, {"rgba", {1, 2, 3, 256}}},
         nullptr,
         "array of bytes"},
        {"image.from_rgba",
         {{"width", 1}, {"height", 1}, {"rgba", {1, 2, 3, -1}}},
         nullptr,
         "array of bytes"},
        {"image.from_rgba",
         {{"width", 1}, {"height", 1}, {"rgba", {1, 2, 3, "4"}}},
         nullptr,
         "array of bytes"},
        {"image.from_rgba",
         {{"width", 0}, {"height", 1}, {"rgba", json::array()}},
         nullptr,
         "\"width\" must be an integer from 1 to 16384"},
        // Both sides allowed, their product past the limit: refused before any allocation.
        {"image.from_rgba",
         {{"width", 16384}, {"height", 16384}, {"rgba", json::array()}},
         nullptr,
         "images are limited to"},
        {"image.from_rgba", {{"width", 4294967297.0}, {"height", 1}}, nullptr, "\"width\""},
        {"image.from_rgba", {{"height", 1}, {"rgba", {1}}}, nullptr, "missing argument \"width\""},
        {"image.from_bytes", {{"bytes", json::array()}}, nullptr, "no image data"},
        {"image.from_bytes", {{"bytes", {1, 2, 3, 4, 5}}}, nullptr, "not a readable image"},
        {"image.from_bytes", {{"bytes", "iVBORw0KGgo="}}, nullptr, "array of bytes"},
        {"image.from_bytes", {{"bytes", big_header}}, nullptr, "images are limited to"},
        {"image.size", {{"image", menu}}, nullptr, "is not an image"},
        {"image.rgba", {{"image", "1"}}, nullptr, "\"image\" must be an integer"},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(ImageLoader, ToldFromTheSignatureAndOnlyForTheFormatsAPageNeeds) {
    using namespace std::string_view_literals;
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv, "png"},
        {"\xff\xd8\xff\xe0\0\x10JFIF"sv, "jpeg"},
        {"GIF87a\1\0\1\0"sv, "gif"},
        {"GIF89a\1\0\1\0"sv, "gif"},
        {"RIFF\x1a\0\0\0WEBPVP8 "sv, "webp"},
        {"\0\0\1\0\1\0\x10\x10"sv, "ico"},
        {"BM:\0\0\0"sv, "bmp"},
        {"RIFF\x1a\0\0\0AVI LIST"sv, std::nullopt},
        {"XXXX\x1a\0\0\0WEBPVP8 "sv, std::nullopt},
        {"\0\0\2\0\1\0"sv, std::nullopt},  // a cursor, read by another loader
        {R"(<svg xmlns="http://www.w3.org/2000/svg"/>)"sv, std::nullopt},
        {R"(<?xml version="1.0"?><svg/>)"sv, std::nullopt},
        {"II*\0\x08\0\0\0"sv, std::nullopt},  // TIFF
        {"/* XPM */\nstatic char"sv, std::nullopt},
        {"\0\0\2\0\0\0\0\0\0\0\0\0"sv, std::nullopt},  // TGA
        {"\x89PNG\r\n"sv, std::nullopt},               // cut short
        {""sv, std::nullopt},
    };
    for (const auto& [bytes, loader] : cases) {
        SCOPED_TRACE(std::string(bytes));
        EXPECT_EQ(image_loader_for(bytes), loader);
    }
}

TEST_F(StdApi, OtherImageFormatsNeverReachADecoder) {
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)";
    const Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
    // A 1 x 1 BMP of 24 bits: accepted like the other formats a page needs.
    const Bytes bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40, 0,  0,  0, 1, 0,
                       0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,  0,  0,  0, 0, 0,
                       0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 10, 20, 30, 0};
    for (const Bytes& refused : {Bytes(svg.begin(), svg.end()), tiff}) {
        Answer a = call("image.from_bytes", {{"bytes", refused}});
        ASSERT_FALSE(a.has_value());
        EXPECT_NE(a.error().find("only PNG, JPEG, GIF, WebP, ICO and BMP images"),
                  std::string::npos)
            << a.error();
    }
    std::uint64_t id = rid(call("image.from_bytes", {{"bytes", bmp}}));
    check({"image.rgba", {{"image", id}}, {30, 20, 10, 255}});
}

// Decodes run on the pool, each holding a share of the budget until it answers: decodes
// started together never pass the budget, each answer gives its share back, and a decode
// whose document changed meanwhile registers nothing in the new one.
TEST_F(StdApi, DecodesHoldTheirBudgetUntilTheyAnswer) {
    const json two_by_two = {{"bytes", png(2, 2, &pixels)}};
    // One after the other, far more decodes than the budget has shares for.
    for (int i = 0; i < 8; ++i)
        rid(call("image.from_bytes", two_by_two));

    page().new_document();
    const CommandRow* row = find_standard_command("image.from_bytes");
    ASSERT_NE(row, nullptr);
    std::vector<std::string> answers;
    const std::size_t started = max_document_image_bytes / (std::uint64_t{64} << 20) + 1;
    for (std::size_t i = 0; i < started; ++i) {
        row->handler(page().call("image.from_bytes", two_by_two,
                                 [&](const std::string& text) { answers.push_back(text); }));
    }
    // Refused at once: the decodes still running hold the whole budget.
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_NE(answers[0].find("MiB in all"), std::string::npos) << answers[0];

    page().new_document();
    while (answers.size() < started)
        g_main_context_iteration(nullptr, TRUE);
    for (std::size_t i = 1; i < started; ++i) {
        EXPECT_NE(answers[i].find("the page changed while the image was decoded"),
                  std::string::npos)
            << answers[i];
    }
    // Their shares went with the old document: the new one has the whole budget.
    answers.clear();
    for (std::size_t i = 0; i + 1 < started; ++i) {
        row->handler(page().call("image.from_bytes", two_by_two,
                                 [&](const std::string& text) { answers.push_back(text); }));
    }
    EXPECT_TRUE(answers.empty());
    while (answers.size() + 1 < started)
        g_main_context_iteration(nullptr, TRUE);
    for (const std::string& text : answers)
        EXPECT_TRUE(json::parse(text).at("ok").get<bool>()) << text;
}

// Only files inside the application's data and cache directories may be read; a path
// elsewhere is refused before the file system is asked, so the answer is the same whether
// or not the file exists.
TEST_F(StdApi, ImageFromPathStaysInTheApplicationsDirectories) {
    namespace fs = std::filesystem;
    const std::string data = xdg_root() + "/data/eu.talvennock.korvalun";
    const std::string cache = xdg_root() + "/cache/eu.talvennock.korvalun";
    const std::string outside = xdg_root() + "/outside.png";
    auto write = [](const std::string& path, const Bytes& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    const Bytes image = png(2, 2, &pixels);
    write(data + "/in.png", image);
    write(cache + "/in.png", image);
    write(outside, image);
    fs::create_directories(data + "/sub");
    std::error_code ec;
    fs::create_symlink(outside, data + "/link.png", ec);
    fs::create_directory_symlink(xdg_root(), cache + "/up", ec);

    for (const std::string& ok : {data + "/in.png", cache + "/in.png", data + "/sub/../in.png"}) {
        Answer a = call("image.from_path", {{"path", ok}});
        ASSERT_TRUE(a.has_value()) << ok << ": " << a.error();
    }
    const Case cases[] = {
        {"image.from_path", {{"path", outside}}, nullptr, "is outside the application's data"},
        {"image.from_path", {{"path", data + "/../../outside.png"}}, nullptr, "is outside"},
        {"image.from_path", {{"path", data + "/link.png"}}, nullptr, "is outside"},
        {"image.from_path", {{"path", cache + "/up/outside.png"}}, nullptr, "is outside"},
        {"image.from_path", {{"path", data}}, nullptr, "is outside"},
        {"image.from_path", {{"path", "/etc/passwd"}}, nullptr, "is outside"},
        {"image.from_path", {{"path", "/no/such/file.png"}}, nullptr, "is outside"},
        {"image.from_path", {{"path", data + "/missing.png"}}, nullptr, "cannot open"},
        {"image.from_path", {{"path", data + "/sub"}}, nullptr, "not a regular file"},
        {"image.from_path", {{"path", "in.png"}}, nullptr, "must be an absolute path"},
        {"image.from_path", {{"path", data + std::string("/in.png\0x", 9)}}, nullptr, "NUL"},
        {"image.from_path", {{"path", 1}}, nullptr, "\"path\" must be a string"},
    };
    for (const Case& c : cases)
        check(c);
}

// Pixels count wherever the document keeps them: an icon item keeps its image's pixels after
// the image is closed, and pixels shared by an image and its icon items count once.
TEST_F(StdApi, IconItemsKeepTheirPixelsInTheImageBudget) {
    const std::size_t fits = max_document_image_bytes / (std::uint64_t{64} << 20);
    std::vector<std::uint64_t> items;
    Answer refused;
    for (std::size_t i = 0; i <= fits; ++i) {
        Answer image = call("image.from_bytes", big_image());
        if (!image) {
            refused = image;
            break;
        }
        items.push_back(rid(
            call("menu.new_icon_item", {{"text", "i"}, {"icon", image->get<std::uint64_t>()}})));
        ASSERT_TRUE(call("resource.close", {{"rid", *image}}).has_value());
    }
    EXPECT_EQ(items.size(), fits);
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().find("the page's images may take 256 MiB"), std::string::npos)
        << refused.error();
    for (std::uint64_t item : items)
        ASSERT_TRUE(call("resource.close", {{"rid", item}}).has_value());

    std::uint64_t shared = rid(call("image.from_bytes", big_image()));
    for (int i = 0; i < 2; ++i)
        rid(call("menu.new_icon_item", {{"text", "i"}, {"icon", shared}}));
    for (std::size_t i = 1; i < fits; ++i)
        rid(call("image.from_bytes", big_image()));
    check({"image.from_bytes", big_image(), nullptr, "may take 256 MiB"});
}

// A read-back is written on the pool and bounded by the size of one answer: a whole 64 MiB
// image is refused with the limit, a rectangle of it answers, and a document has only so
// many read-backs running at a time.
TEST_F(StdApi, ReadBacksAreBoundedAndTakenInParts) {
    std::uint64_t small =
        rid(call("image.from_rgba", {{"width", 2}, {"height", 2}, {"rgba", pixels}}));
    const Case cases[] = {
        {"image.rgba", {{"image", small}, {"x", 1}, {"width", 1}}, {0, 255, 0, 128, 9, 8, 7, 6}},
        {"image.rgba", {{"image", small}, {"y", 1}, {"height", 1}}, {0, 0, 255, 0, 9, 8, 7, 6}},
        {"image.rgba",
         {{"image", small}, {"x", 2}},
         nullptr,
         "\"x\" must be an integer from 0 to 1"},
        {"image.rgba",
         {{"image", small}, {"x", 1}, {"width", 2}},
         nullptr,
         "\"width\" must be an integer from 1 to 1"},
        {"image.rgba", {{"image", small}, {"height", 0}}, nullptr, "\"height\""},
    };
    for (const Case& c : cases)
        check(c);

    std::uint64_t big = rid(call("image.from_bytes", big_image()));
    check({"image.rgba",
           {{"image", big}},
           nullptr,
           "the answer would be larger than 16 MiB, the most one answer may carry; read the "
           "image in parts"});
    Answer strip = call("image.rgba", {{"image", big}, {"width", 4096}, {"height", 64}});
    ASSERT_TRUE(strip.has_value()) << strip.error();
    EXPECT_EQ(strip->size(), std::size_t{4096} * 64 * 4);

    const CommandRow* row = find_standard_command("image.rgba");
    ASSERT_NE(row, nullptr);
    std::vector<std::string> answers;
    const json part = {{"image", big}, {"height", 16}};
    for (std::size_t i = 0; i <= max_running_readbacks; ++i) {
        row->handler(page().call("image.rgba", part,
                                 [&](const std::string& text) { answers.push_back(text); }));
    }
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_NE(answers[0].find("images read back at a time"), std::string::npos) << answers[0];
    while (answers.size() <= max_running_readbacks)
        g_main_context_iteration(nullptr, TRUE);
    for (std::size_t i = 1; i < answers.size(); ++i)
        EXPECT_TRUE(json::parse(answers[i]).at("ok").get<bool>()) << answers[i].substr(0, 200);
}

}  // namespace
}  // namespace korvalun::shell::stdapi::testing
