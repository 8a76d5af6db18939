#include "shell/bridge/call_line.h"

#include <string_view>
#include <utility>

#include "shell/platform/tasks.h"

namespace korvalun::shell {
namespace {

// The page's promise for a message the pool could not decode (no memory left for it).
constexpr const char* decode_failed_text = "internal error";

}  // namespace

void CallLine::take(Result<BridgeMessage> message, Route route) {
    if (!m_order.waiting()) {
        // The common case: nothing before it, so no line to keep.
        route(std::move(message));
        return;
    }
    const CallOrder::Ticket ticket = m_order.arrive();
    m_order.ready(ticket, [route = std::move(route), message = std::move(message)]() mutable {
        route(std::move(message));
    });
}

void CallLine::take_text(std::shared_ptr<const char> text, std::size_t size, Route route) {
    const std::string_view view(text ? text.get() : "", text ? size : 0);
    if (view.size() < pool_decode_bytes || m_decoding_bytes + view.size() > max_pool_decode_bytes) {
        take(decode_bridge_message(view), std::move(route));
        return;
    }
    const CallOrder::Ticket ticket = m_order.arrive();
    m_decoding.emplace(ticket, std::move(route));
    m_decoding_bytes += view.size();
    // The job holds the line only weakly: a window that closes while its message is being
    // decoded leaves the result with nobody to take it, and it is dropped on the interface
    // thread like everything else the page sent. Whatever happens to the decode, an answer
    // comes back for its place, or every later call of the window would wait for ever.
    bool queued = false;
    try {
        queued = tasks::spawn_blocking([line = weak_from_this(), ticket, text, view] {
            Result<BridgeMessage> message = fail(decode_failed_text);
            try {
                message = decode_bridge_message(view);
            } catch (...) {
            }
            tasks::post_to_main(
                [line, ticket, size = view.size(), message = std::move(message)]() mutable {
                    if (const std::shared_ptr<CallLine> alive = line.lock()) {
                        alive->decoded(ticket, size, std::move(message));
                    }
                });
        });
    } catch (...) {
    }
    if (!queued) {
        decoded(ticket, view.size(), decode_bridge_message(view));
    }
}

void CallLine::decoded(CallOrder::Ticket ticket, std::size_t size, Result<BridgeMessage> message) {
    m_decoding_bytes -= size;
    auto pending = m_decoding.find(ticket);
    if (pending == m_decoding.end()) {
        return;  // its document went while it was being decoded
    }
    Route route = std::move(pending->second);
    m_decoding.erase(pending);
    m_order.ready(ticket, [route = std::move(route), message = std::move(message)]() mutable {
        route(std::move(message));
    });
}

void CallLine::new_document() {
    m_order.clear();
    // Moved out first: a dropped call settles its promise as it goes, and must find the line
    // already empty.
    std::map<CallOrder::Ticket, Route> dropped;
    dropped.swap(m_decoding);
}

}  // namespace korvalun::shell
