#include <algorithm>
#include <memory>
#include <string>

#include "shell/platform/gobject_ptr.h"
#include "shell/platform/tasks.h"
#include "shell/stdapi/budgets.h"
#include "shell/stdapi/images.h"
#include "shell/stdapi/state.h"

namespace korvalun::shell::stdapi {

namespace {

struct Region {
    int x = 0, y = 0, width = 0, height = 0;
};

// The rectangle the arguments ask for, inside the image; the whole image without them.
Result<Region> region_arg(const nlohmann::json& args, int width, int height) {
    auto x = TRY(optional_int_arg(args, "x", 0, width - 1));
    auto y = TRY(optional_int_arg(args, "y", 0, height - 1));
    Region r{static_cast<int>(x.value_or(0)), static_cast<int>(y.value_or(0)), 0, 0};
    auto w = TRY(optional_int_arg(args, "width", 1, width - r.x));
    auto h = TRY(optional_int_arg(args, "height", 1, height - r.y));
    r.width = static_cast<int>(w.value_or(width - r.x));
    r.height = static_cast<int>(h.value_or(height - r.y));
    return r;
}

void put_byte(std::string& out, unsigned v) {
    if (v >= 100)
        out.push_back(static_cast<char>('0' + v / 100));
    if (v >= 10)
        out.push_back(static_cast<char>('0' + v / 10 % 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

// The region's pixels as the JSON text of an array of bytes (what the JSON writer would give
// for it), written straight from the rows rather than through a JSON value of millions of
// elements; nothing once the text would pass limit, at most one row later.
std::optional<std::string> rgba_text(GdkPixbuf* p, Region r, std::size_t limit) {
    const int channels = gdk_pixbuf_get_n_channels(p);
    const bool alpha = gdk_pixbuf_get_has_alpha(p) != 0;
    const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(p));
    const guchar* pixels = gdk_pixbuf_read_pixels(p);
    std::string out;
    out.reserve(std::min<std::size_t>(
        limit, static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 8 + 2));
    out.push_back('[');
    for (int y = r.y; y < r.y + r.height; ++y) {
        const guchar* line = pixels + static_cast<std::size_t>(y) * stride;
        for (int x = r.x; x < r.x + r.width; ++x) {
            const guchar* px =
                line + static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
            for (int c = 0; c < 3; ++c) {
                put_byte(out, px[c]);
                out.push_back(',');
            }
            put_byte(out, alpha ? px[3] : 255);
            out.push_back(',');
        }
        if (out.size() > limit)
            return std::nullopt;
    }
    if (out.back() == ',')
        out.pop_back();
    out.push_back(']');
    return out;
}

// One read-back between the interface thread and the pool.
struct ReadBack {
    Call call;
    GObjectPtr<GdkPixbuf> pixbuf;
    Region region;
    std::uint64_t document = 0;
    WebviewState* page = nullptr;
    std::weak_ptr<const bool> page_alive;
    std::optional<std::string> text;  // nothing: past the size of one answer
    std::string failure;              // why it was not written at all
};

std::string too_large_text(const std::string& command) {
    return command + ": " + answer_limit_text() +
           "; read the image in parts with the arguments x, y, width and height";
}

// Back on the interface thread: the read-back no longer counts against the document that
// asked, and the page gets the pixels.
void finish(ReadBack& r, const GdkPixbuf* held) {
    if (r.page_alive.expired()) {
        return;  // the window is gone; the dropped call settles the promise
    }
    if (r.page->document == r.document) {
        auto& running = r.page->pixels_read_back;
        if (auto it = std::ranges::find(running, held); it != running.end())
            running.erase(it);
    }
    // Only now, with the pointer out of the document's count, may the pixels go.
    r.pixbuf.reset();
    if (!r.failure.empty()) {
        r.call.reject(r.call.command() + ": " + r.failure);
        return;
    }
    if (!r.text) {
        r.call.reject(too_large_text(r.call.command()));
        return;
    }
    r.call.resolve_text(*r.text);
}

}  // namespace

// Writing out a large image takes seconds and many times its size as text, so it is done
// on the blocking pool, at most max_running_readbacks at a time for a document, and never
// past the size of one answer. The job keeps its own reference to the pixels, which count
// in the document's image budget until it ends, even if the page closes the image meanwhile.
void read_back(Call call) {
    const std::string command = call.command();
    try {
        Env env = env_of(call);
        WebviewState& s = state_of(env);
        auto pixbuf = image_arg(env, call.args());
        if (!pixbuf) {
            answer_with(call, std::unexpected(std::move(pixbuf.error())));
            return;
        }
        auto region =
            region_arg(call.args(), gdk_pixbuf_get_width(*pixbuf), gdk_pixbuf_get_height(*pixbuf));
        if (!region) {
            answer_with(call, std::unexpected(std::move(region.error())));
            return;
        }
        if (s.pixels_read_back.size() >= max_running_readbacks) {
            call.reject(command + ": the page may have " + std::to_string(max_running_readbacks) +
                        " images read back at a time; wait for one to answer");
            return;
        }
        auto r = std::make_shared<ReadBack>(ReadBack{std::move(call),
                                                     GObjectPtr<GdkPixbuf>::ref(*pixbuf),
                                                     *region,
                                                     s.document,
                                                     &s,
                                                     s.alive,
                                                     std::nullopt,
                                                     {}});
        const GdkPixbuf* held = *pixbuf;
        s.pixels_read_back.push_back(held);
        // The envelope's own few bytes are left room for.
        const std::size_t limit = max_answer_bytes - 64;
        const bool queued = tasks::spawn_blocking([r, held, limit] {
            // Whatever happens here, the job goes back: the document counts its pixels
            // until then.
            try {
                r->text = rgba_text(r->pixbuf.get(), r->region, limit);
            } catch (...) {
                r->failure = "out of memory for the read-back";
            }
            tasks::post_to_main([r, held] { finish(*r, held); });
        });
        if (!queued) {
            r->failure = "the program is ending";
            finish(*r, held);
        }
    } catch (const std::exception& e) {
        // Nothing may leave a toolkit callback as an exception. A call already handed on
        // ignores this answer and settles when it is dropped.
        call.reject(command + ": internal error: " + e.what());
    } catch (...) {
        call.reject(command + ": internal error");
    }
}

}  // namespace korvalun::shell::stdapi
