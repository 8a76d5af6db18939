#pragma once

// The line one window's messages wait in. A large message is decoded on the blocking pool,
// so that the interface thread goes on drawing and answering while the JSON reader works
// through megabytes of it; the calls that arrive behind it wait in the line and are handled
// after it, in the order the page sent them. Used on the interface thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "shell/core/bridge_message.h"
#include "shell/core/call_order.h"

namespace korvalun::shell {

// A message at least this long is decoded on the pool: below it the JSON reader takes less
// than the hop there and back.
inline constexpr std::size_t pool_decode_bytes = std::size_t{16} << 10;
// The most message text of one window being decoded on the pool at once. A page that posts
// more without waiting for the answers has the rest decoded on the interface thread again,
// which holds its further messages back in the engine instead of in this program's memory.
inline constexpr std::size_t max_pool_decode_bytes = std::size_t{64} << 20;

class CallLine : public std::enable_shared_from_this<CallLine> {
  public:
    // What becomes of a decoded message (routing it to its command, or refusing it); runs on
    // the interface thread, in the message's turn, or never when its document went first.
    using Route = std::move_only_function<void(Result<BridgeMessage>)>;

    CallLine() = default;
    CallLine(const CallLine&) = delete;
    CallLine& operator=(const CallLine&) = delete;
    ~CallLine() = default;

    // A message already decoded (or refused) as it arrived: routed now, or behind the calls
    // still in line.
    void take(Result<BridgeMessage> message, Route route);
    // A message's text, as the shell's page object posts it: decoded here when it is short,
    // on the pool when it is long, and routed in its turn. The text is only read; it is
    // shared so that the pool can read it without a copy of megabytes.
    void take_text(std::shared_ptr<const char> text, std::size_t size, Route route);
    // A new document: the old one's calls still in line or being decoded are dropped,
    // unrouted; their promises went with their document.
    void new_document();

    // Message text being decoded on the pool now.
    [[nodiscard]] std::size_t bytes_decoding() const { return m_decoding_bytes; }
    [[nodiscard]] bool waiting() const { return m_order.waiting(); }

  private:
    void decoded(CallOrder::Ticket ticket, std::size_t size, Result<BridgeMessage> message);

    CallOrder m_order;
    // The routes of the messages being decoded on the pool, by their place in the line.
    std::map<CallOrder::Ticket, Route> m_decoding;
    std::size_t m_decoding_bytes = 0;
};

}  // namespace korvalun::shell
