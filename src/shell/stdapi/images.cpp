#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "shell/platform/dirs.h"
#include "shell/platform/tasks.h"
#include "shell/stdapi/budgets.h"
#include "shell/stdapi/handler.h"
#include "shell/stdapi/images.h"
#include "shell/stdapi/path_ops.h"
#include "shell/stdapi/state.h"

namespace korvalun::shell::stdapi {

namespace {

// Bounds that keep one page call from taking the process's memory: an encoded image of at
// most 32 MiB, and at most 16 Mi pixels (64 MiB of RGBA) decoded.
constexpr std::size_t max_encoded_bytes = std::size_t{32} << 20;
constexpr std::int64_t max_side = 16384;
constexpr std::uint64_t max_pixels = std::uint64_t{16} << 20;

bool too_large(std::int64_t width, std::int64_t height) {
    return width <= 0 || height <= 0 || width > max_side || height > max_side ||
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > max_pixels;
}

std::string size_limit_text() {
    return "images are limited to " + std::to_string(max_side) + " pixels a side and " +
           std::to_string(max_pixels) + " pixels in all";
}

std::string budget_text() {
    return "the page's images may take " + std::to_string(max_document_image_bytes >> 20) +
           " MiB in all; close some with resource.close first";
}

struct LoaderCheck {
    std::uint64_t budget = 0;  // what the document may still decode
    bool refused = false;
    bool over_budget = false;
};

void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) noexcept {
    auto* check = static_cast<LoaderCheck*>(data);
    const bool over =
        !too_large(width, height) &&
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 > check->budget;
    if (too_large(width, height) || over) {
        // Decoders that can scale then make a tiny image; the result is refused either way.
        check->refused = true;
        check->over_budget = over;
        gdk_pixbuf_loader_set_size(loader, 1, 1);
    }
}

// What the document may still decode, or the refusal when it holds all it may. Decodes
// still running count with what they reserved.
Result<std::uint64_t> image_budget_left(Env& env) {
    const WebviewState& s = state_of(env);
    TRY(room_for_resource(s));
    const std::uint64_t used = document_image_bytes(s) + s.image_bytes_reserved;
    if (used >= max_document_image_bytes) {
        return error(budget_text());
    }
    return max_document_image_bytes - used;
}

// Tells the format from the bytes: the generic loader would hand anything it recognises
// (SVG, TIFF, XPM...) to a decoder of its own choice.
Result<std::string_view> image_type(const std::string& bytes) {
    if (bytes.empty())
        return error("no image data");
    const auto type = image_loader_for(bytes);
    if (!type) {
        return error(
            "not a readable image: only PNG, JPEG, GIF, WebP, ICO and BMP images "
            "are accepted");
    }
    return *type;
}

// Decodes with that one loader, refusing in the header an image larger than the limits or
// than budget bytes. Touches no page state, so it runs on the blocking pool.
Result<GObjectPtr<GdkPixbuf>> decode(std::string_view type, const std::string& bytes,
                                     std::uint64_t budget) {
    g_autoptr(GError) type_error = nullptr;
    auto loader = GObjectPtr<GdkPixbufLoader>::adopt(
        gdk_pixbuf_loader_new_with_type(std::string(type).c_str(), &type_error));
    if (!loader) {
        return error("not a readable image: " + std::string(type) +
                     " images cannot be read on this computer");
    }
    LoaderCheck check;
    check.budget = budget;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &check);
    // Fed in pieces, so that an image that announces a size past the limits is given up as
    // soon as its header is read: the decoder may already have reserved the full size, but
    // only the rows it writes take real memory.
    constexpr std::size_t piece = std::size_t{64} * 1024;
    g_autoptr(GError) err = nullptr;
    bool ok = true;
    for (std::size_t at = 0; ok && !check.refused && at < bytes.size(); at += piece) {
        std::size_t n = std::min(piece, bytes.size() - at);
        ok = gdk_pixbuf_loader_write(loader.get(),
                                     reinterpret_cast<const guchar*>(bytes.data() + at), n, &err);
    }
    if (ok && !check.refused) {
        ok = gdk_pixbuf_loader_close(loader.get(), &err);
    } else {
        // A loader left open complains when it is released; its error no longer matters.
        gdk_pixbuf_loader_close(loader.get(), nullptr);
    }
    if (check.refused) {
        return error(check.over_budget ? budget_text() : size_limit_text());
    }
    if (!ok) {
        std::string text = "not a readable image";
        if (err != nullptr) {
            text += std::string(": ") + err->message;
        }
        return error(text);
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (pixbuf == nullptr)
        return error("not a readable image");
    return GObjectPtr<GdkPixbuf>::ref(pixbuf);
}

nlohmann::json store(WebviewState& state, GObjectPtr<GdkPixbuf> pixbuf) {
    std::uint64_t id = next_resource_id();
    state.resources.emplace(id, Image{std::move(pixbuf)});
    return id;
}

// One decode between the interface thread and the pool.
struct Decode {
    Call call;
    std::string bytes;
    std::string_view type;
    std::uint64_t reserved = 0;
    std::uint64_t document = 0;
    WebviewState* page = nullptr;
    std::weak_ptr<const bool> page_alive;
    Result<GObjectPtr<GdkPixbuf>> result = error("the image was not decoded");
};

// Back on the interface thread: the image joins the document that asked for it, if that
// document is still shown.
void finish(Decode& d) {
    if (d.page_alive.expired()) {
        return;  // the window is gone; the dropped call settles the promise
    }
    WebviewState& s = *d.page;
    if (s.document != d.document) {
        // The reservation went with the old document.
        d.call.reject(d.call.command() + ": the page changed while the image was decoded");
        return;
    }
    s.image_bytes_reserved -= std::min(d.reserved, s.image_bytes_reserved);
    if (!d.result) {
        answer_with(d.call, std::unexpected(std::move(d.result.error())));
        return;
    }
    if (auto room = room_for_resource(s); !room) {
        answer_with(d.call, std::unexpected(std::move(room.error())));
        return;
    }
    answer_with(d.call, store(s, std::move(*d.result)));
}

// Decoding a page's image can take seconds and all the memory it is allowed, so it runs on
// the blocking pool and the bridge goes on answering meanwhile. Checks, format and budget
// are settled here first: the decode may take no more than it reserved, at most one image's
// largest size, so decodes running together never pass the document's budget.
void decode_later(Call call, Env& env, std::string bytes) {
    auto type = image_type(bytes);
    if (!type) {
        answer_with(call, std::unexpected(std::move(type.error())));
        return;
    }
    auto left = image_budget_left(env);
    if (!left) {
        answer_with(call, std::unexpected(std::move(left.error())));
        return;
    }
    WebviewState& s = state_of(env);
    auto d = std::make_shared<Decode>(Decode{std::move(call), std::move(bytes), *type,
                                             std::min<std::uint64_t>(*left, max_pixels * 4),
                                             s.document, &s, s.alive});
    s.image_bytes_reserved += d->reserved;
    const bool queued = tasks::spawn_blocking([d] {
        d->result = decode(d->type, d->bytes, d->reserved);
        d->bytes.clear();
        d->bytes.shrink_to_fit();
        tasks::post_to_main([d] { finish(*d); });
    });
    if (!queued) {
        d->result = error("the program is ending");
        finish(*d);
    }
}

// Runs a handler that reads the encoded bytes, then decodes them later.
template <Result<std::string> (*read)(Env&, const nlohmann::json&)>
void decoded(Call call) {
    const std::string command = call.command();
    try {
        Env env = env_of(call);
        auto bytes = read(env, call.args());
        if (!bytes) {
            answer_with(call, std::unexpected(std::move(bytes.error())));
            return;
        }
        decode_later(std::move(call), env, std::move(*bytes));
    } catch (const std::exception& e) {
        // Nothing may leave a toolkit callback as an exception. A call already handed on
        // ignores this answer and settles when it is dropped.
        call.reject(command + ": internal error: " + e.what());
    } catch (...) {
        call.reject(command + ": internal error");
    }
}

Result<std::string> bytes_of(Env& /*env*/, const nlohmann::json& args) {
    return bytes_arg(args, "bytes", max_encoded_bytes);
}

// Whether path (absolute, normalised) lies strictly below root.
bool below(std::string_view path, std::string root) {
    if (root.empty())
        return false;
    if (root.back() != '/')
        root += '/';
    return path.size() > root.size() && path.starts_with(root);
}

std::string real(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) != nullptr ? std::string(buf) : std::string();
}

// A page may read images only from the application's own data and cache directories: the
// user's other files are not the hosted page's to read. The text is checked first, so that
// a path elsewhere is refused without touching the file system (a page learns nothing about
// which files exist there); the file actually opened is then checked again through its
// descriptor, which defeats "..", symbolic links and a link swapped in between.
Result<std::string> file_bytes(Env& env, const nlohmann::json& args) {
    auto path = TRY(string_arg(args, "path"));
    if (path.find('\0') != std::string::npos)
        return error("the path contains a NUL character");
    if (!path_ops::is_absolute(path))
        return error("argument \"path\" must be an absolute path");
    const std::string& id = env.context.config.identifier;
    auto data = app_data_dir(id);
    auto cache = app_cache_dir(id);
    std::string refused = "\"" + path +
                          "\" is outside the application's data and cache directories; images "
                          "are read only from there";
    std::string text = path_ops::normalize(path);
    bool textually_inside = (data && (below(text, *data) || below(text, real(*data)))) ||
                            (cache && (below(text, *cache) || below(text, real(*cache))));
    if (!textually_inside)
        return error(refused);

    int fd = open(text.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return error("cannot open \"" + path + "\": " + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    std::string opened = real("/proc/self/fd/" + std::to_string(fd));
    bool inside = (data && below(opened, real(*data))) || (cache && below(opened, real(*cache)));
    if (!inside)
        return error(refused);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return error("\"" + path + "\" is not a regular file");
    }
    if (static_cast<std::uint64_t>(st.st_size) > max_encoded_bytes) {
        return error("\"" + path + "\" is larger than " + std::to_string(max_encoded_bytes) +
                     " bytes");
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

Answer from_rgba(Env& env, const nlohmann::json& args) {
    auto width = TRY(int_arg(args, "width", 1, max_side));
    auto height = TRY(int_arg(args, "height", 1, max_side));
    if (too_large(width, height))
        return error(size_limit_text());
    std::size_t want = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (auto budget = TRY(image_budget_left(env)); want > budget)
        return error(budget_text());
    auto rgba = TRY(bytes_arg(args, "rgba", want));
    if (rgba.size() != want) {
        return error("argument \"rgba\" must hold width * height * 4 = " + std::to_string(want) +
                     " bytes, not " + std::to_string(rgba.size()));
    }
    auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new(
        GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width), static_cast<int>(height)));
    if (!pixbuf)
        return error("out of memory for the image");
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
    auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf.get()));
    std::size_t row = static_cast<std::size_t>(width) * 4;
    for (std::int64_t y = 0; y < height; ++y) {
        std::memcpy(pixels + static_cast<std::size_t>(y) * stride,
                    rgba.data() + static_cast<std::size_t>(y) * row, row);
    }
    return store(state_of(env), std::move(pixbuf));
}

Answer size(Env& env, const nlohmann::json& args) {
    auto* pixbuf = TRY(image_arg(env, args));
    return nlohmann::json{{"width", gdk_pixbuf_get_width(pixbuf)},
                          {"height", gdk_pixbuf_get_height(pixbuf)}};
}

constexpr auto rows = std::to_array<CommandRow>({
    {"image.from_bytes", CommandSet::images, true, decoded<bytes_of>},
    {"image.from_path", CommandSet::images, true, decoded<file_bytes>},
    {"image.from_rgba", CommandSet::images, true, sync<from_rgba>},
    {"image.rgba", CommandSet::images, true, read_back},
    {"image.size", CommandSet::images, true, sync<size>},
});

}  // namespace

Result<GdkPixbuf*> image_arg(Env& env, const nlohmann::json& args) {
    auto id = TRY(id_arg(args, "image"));
    auto* r = TRY(find_resource(state_of(env), id));
    auto* image = std::get_if<Image>(r);
    if (image == nullptr)
        return error("resource " + std::to_string(id) + " is not an image");
    return image->pixbuf.get();
}

std::span<const CommandRow> image_commands() {
    return rows;
}

}  // namespace korvalun::shell::stdapi
