#pragma once
// The attachment client's own errors: a Spanish message and the integer
// code that TVMTOMClient copies into ErrorCode (1001 to 5000).

#include "platform/Exception.h"

#include <string>

namespace services {

class EMTOMException : public plat::Exception {
public:
    EMTOMException(int code, const std::string& message) : plat::Exception(message), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

}  // namespace services
