#pragma once
// The platform's exception hierarchy. Every error carries its Spanish
// message; layers that catch and re-raise prefix their context with
// Prefixed() and keep the type.

#include <stdexcept>
#include <string>

namespace plat {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A text or value that does not convert (dates, numbers, variants).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A variant of one kind used where another is required.
class EVariantError : public Exception {
public:
    using Exception::Exception;
};

// Dataset, field, filter and data packet errors.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// Division by zero in integer or decimal arithmetic.
class EZeroDivide : public Exception {
public:
    using Exception::Exception;
};

// File, folder and library errors.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// Re-raises the current error with "context: " in front, keeping its type
// when it is one of ours.
[[noreturn]] void RethrowWithContext(const std::string& context);

}  // namespace plat
