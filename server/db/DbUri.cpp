#include "server/db/DbUri.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

namespace server {

namespace {

constexpr std::string_view kMask = "****";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Masks the user-info password and returns it as written.
std::string maskUserInfo(std::string& uri, std::size_t authorityStart)
{
    const std::size_t authorityEnd = uri.find_first_of("/?", authorityStart);
    const std::size_t end = authorityEnd == std::string::npos ? uri.size() : authorityEnd;
    const std::size_t at = uri.rfind('@', end);
    if (at == std::string::npos || at < authorityStart)
        return {};
    const std::size_t colon = uri.find(':', authorityStart);
    if (colon == std::string::npos || colon > at)
        return {};
    std::string password = uri.substr(colon + 1, at - colon - 1);
    uri.replace(colon + 1, at - colon - 1, kMask);
    return password;
}

// Masks "password=..." in the query part and returns the value as written.
std::string maskQueryPassword(std::string& uri)
{
    const std::size_t query = uri.find('?');
    if (query == std::string::npos)
        return {};
    for (std::size_t pos = query + 1; pos < uri.size();) {
        std::size_t end = uri.find('&', pos);
        if (end == std::string::npos)
            end = uri.size();
        if (plat::SameText(std::string_view(uri).substr(pos, 9), "password=")) {
            std::string password = uri.substr(pos + 9, end - pos - 9);
            uri.replace(pos + 9, end - pos - 9, kMask);
            return password;
        }
        pos = end + 1;
    }
    return {};
}

void addSecret(std::vector<std::string>& secrets, const std::string& written)
{
    if (written.empty())
        return;
    secrets.push_back(written);
    const std::string decoded = percentDecoded(written);
    if (decoded != written)
        secrets.push_back(decoded);
}

}  // namespace

DbUri DbUri::Parse(const std::string& uri)
{
    DbUri result;
    if (startsWith(uri, "sqlite:")) {
        result.engine = DbEngine::Sqlite;
        result.target = uri.substr(7);
        result.masked = uri;
        if (!result.target.empty())
            return result;
    } else if (startsWith(uri, "postgresql://") || startsWith(uri, "postgres://")) {
        result.engine = DbEngine::PostgreSql;
        result.target = uri;
        result.masked = uri;
        addSecret(result.secrets, maskUserInfo(result.masked, uri.find("://") + 3));
        addSecret(result.secrets, maskQueryPassword(result.masked));
        return result;
    }
    // Nothing past the scheme is shown: an unknown form may hold a password anywhere.
    const std::size_t colon = uri.find(':');
    const std::string shown = colon == std::string::npos ? std::string("«sin esquema»") : uri.substr(0, colon + 1) + "...";
    throw plat::EDatabaseError("URI de base de datos no reconocida: " + shown +
                               " (se esperaba sqlite:RUTA o postgresql://...)");
}

std::string DbUri::Hide(std::string text) const
{
    for (const std::string& secret : secrets)
        text = plat::StringReplaceAll(text, secret, kMask);
    return text;
}

}  // namespace server
