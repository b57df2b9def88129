/*
 * Turns the computer name a user typed into a base URL, or decides that the server runs in this
 * process. BaseUrl strips the scheme and one closing slash, split checks host and port, and the
 * port is then chosen by precedence. Whatever doesn't fit raises the same error, which quotes the
 * trimmed name and not the piece that failed.
 */
#include "data/ConnectionTarget.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <cctype>
#include <charconv>

namespace data {

namespace {

[[noreturn]] void invalid(const std::string& name)
{
    throw plat::EConvertError("Nombre de equipo inválido para el servidor de aplicaciones: " + name);
}

// Letters, digits and the few signs of host names and IP addresses: nothing
// that could turn the name into another part of a URL.
bool isHostChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// Port 0 means that the name carried none.
struct HostPort {
    std::string host;
    int port = 0;
};

HostPort split(const std::string& name, std::string_view text)
{
    HostPort out;
    std::string_view rest;
    // An IPv6 address contains colons itself, so the brackets mark where it ends and a port may
    // begin; they stay in the host because a URL needs them.
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos)
            invalid(name);
        const std::string_view inner = text.substr(1, close - 1);
        for (const char c : inner)
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'))
                invalid(name);
        out.host = "[" + std::string(inner) + "]";
        rest = text.substr(close + 1);
    } else {
        const auto colon = text.find(':');
        out.host = std::string(text.substr(0, colon));
        for (const char c : out.host)
            if (!isHostChar(c))
                invalid(name);
        // Keeps the colon, so that both forms reach the port check below alike.
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
    }
    if (out.host.empty() || out.host == "[]")
        invalid(name);
    if (!rest.empty()) {
        // Refuses text after the bracket that is no port, as in "[::1]x", and a colon with nothing
        // behind it.
        if (rest.front() != ':' || rest.size() == 1)
            invalid(name);
        const auto digits = rest.substr(1);
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out.port);
        // All characters must be used: "80a" stops early and is refused, as are 0 and 65536.
        if (ec != std::errc() || end != digits.data() + digits.size() || out.port < 1 || out.port > 65535)
            invalid(name);
    }
    return out;
}

}  // namespace

bool ConnectionTarget::InProcess() const
{
    return plat::Trim(computerName).empty();
}

std::string ConnectionTarget::BaseUrl() const
{
    const std::string name = plat::Trim(computerName);
    std::string_view text = name;
    bool secure = tls;
    if (text.size() > 8 && plat::SameText(text.substr(0, 8), "https://")) {
        secure = true;
        text.remove_prefix(8);
    } else if (text.size() > 7 && plat::SameText(text.substr(0, 7), "http://")) {
        // Leaves secure as the tls field set it: this prefix doesn't turn TLS off.
        text.remove_prefix(7);
    }
    if (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    HostPort hp = split(name, text);
    if (port < 0 || port > 65535)
        invalid(name);
    // With "srv:9000", a port field of 8000 gives 8000 and a field of 0 gives 9000; plain "srv"
    // with 0 gives 8211.
    const int chosen = port > 0 ? port : hp.port > 0 ? hp.port : kDefaultPort;
    return (secure ? "https://" : "http://") + hp.host + ":" + std::to_string(chosen);
}

}  // namespace data
