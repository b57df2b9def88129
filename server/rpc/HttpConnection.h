#pragma once
// One accepted HTTP connection between its requests: its stream, the slot
// it takes in its address's count (given back when the connection is
// destroyed) and what its requests decided.

#include "server/rpc/HttpSocketStream.h"

#include <cstddef>
#include <memory>

namespace server {

struct HttpConnection {
    HttpConnection(int sock, SSL_CTX* context) : stream(sock, context), tls(context != nullptr) {}

    HttpSocketStream stream;
    std::shared_ptr<void> addressSlot;
    bool tls = false;
    bool handshaken = false;
    std::size_t requests = 0;
    // A refusal answered before the request's body was read.
    bool closeAfterReply = false;
};

}  // namespace server
