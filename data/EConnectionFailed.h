#pragma once
// Opening a connection to the application server failed. The message is
// the connection's fixed text (SDCOMConnection::Open) that the forms show
// as it is; ComputerName() and Cause() let a caller with a message of its
// own say which server and why: the cause is the transport's Spanish
// reason ("conexión rechazada ..."), or the caught error's message.

#include "platform/Exception.h"

#include <string>
#include <utility>

namespace data {

class EConnectionFailed : public plat::Exception {
public:
    EConnectionFailed(const std::string& message, std::string computerName, std::string cause)
        : plat::Exception(message), computerName_(std::move(computerName)), cause_(std::move(cause))
    {
    }
    const std::string& ComputerName() const { return computerName_; }
    const std::string& Cause() const { return cause_; }

private:
    std::string computerName_;
    std::string cause_;
};

}  // namespace data
