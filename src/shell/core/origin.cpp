/*
 * Compares scheme, host name and port number, and nothing else of the address; the text form
 * parses first, then uses the same comparison.
 */
#include "shell/core/origin.h"

namespace korvalun::shell {

bool is_hosted_origin(const url::Url& address, const url::Url& hosted) {
    return address.has_host() && address.scheme() == hosted.scheme() &&
           address.hostname() == hosted.hostname() && address.port_number() == hosted.port_number();
}

bool is_hosted_origin(std::string_view address, const url::Url& hosted) {
    auto parsed = url::Url::parse(address);
    return parsed && is_hosted_origin(*parsed, hosted);
}

}  // namespace korvalun::shell
