/*
 * Keeps the table that turns a class identifier or ProgID into a channel. Registration and lookups
 * bring class identifiers to one canonical form first, so entries compare as plain strings.
 * Lookups share the lock and registration takes it alone; Connect copies what it needs under the
 * lock and builds the channel after releasing it.
 */
#include "data/ServerRegistry.h"

#include "data/HttpRpcChannel.h"
#include "data/RelayRpcChannel.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace data {

ServerRegistry& ServerRegistry::Default()
{
    static ServerRegistry registry;
    // A function-local static is initialized once even with several threads calling, so the two
    // seed entries cannot later overwrite a factory registered through Default().
    static const bool seeded =
        (registry.Register(kClassicClassId, kClassicProgId),
         registry.Register(kNetClassId, kNetProgId,
                           [](const ConnectionTarget& t) { return std::make_unique<RelayRpcChannel>(t, registry); }),
         true);
    (void)seeded;
    return registry;
}

void ServerRegistry::Register(std::string_view classId, std::string_view progId, RpcChannelFactory inProcess)
{
    const auto canonical = CanonicalClassId(classId);
    if (!canonical)
        throw plat::EConvertError("Identificador de clase inválido: " + std::string(classId));
    std::unique_lock lock(mutex_);
    const auto same = [&](const Entry& e) { return e.classId == *canonical || plat::SameText(e.progId, progId); };
    RpcChannelFactory kept;
    // Two entries can match, one by identifier and one by ProgID: with A/p1 and B/p2 in the table,
    // registering A/p2 removes both and leaves one. The first non-empty factory among those
    // removed is kept in case the caller passes none.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!same(*it)) {
            ++it;
            continue;
        }
        if (!kept)
            kept = std::move(it->inProcess);
        it = entries_.erase(it);
    }
    entries_.push_back({*canonical, std::string(progId), inProcess ? std::move(inProcess) : std::move(kept)});
}

std::string ServerRegistry::ProgIdOf(std::string_view classId) const
{
    const auto canonical = CanonicalClassId(classId);
    if (!canonical)
        return {};
    std::shared_lock lock(mutex_);
    for (const Entry& e : entries_)
        if (e.classId == *canonical)
            return e.progId;
    return {};
}

std::string ServerRegistry::ClassIdOf(std::string_view progId) const
{
    std::shared_lock lock(mutex_);
    for (const Entry& e : entries_)
        if (plat::SameText(e.progId, progId))
            return e.classId;
    return {};
}

std::unique_ptr<RpcChannel> ServerRegistry::Connect(std::string_view server, const ConnectionTarget& target) const
{
    RpcChannelFactory factory;
    std::string progId;
    {
        std::shared_lock lock(mutex_);
        const Entry* entry = find(server);
        // The class must be registered even for a remote target, where its factory goes unused.
        if (entry == nullptr)
            throw plat::Exception("Clase de servidor no registrada: " + std::string(server));
        factory = entry->inProcess;
        progId = entry->progId;
    }
    // The factory runs unlocked: it may start a whole server.
    if (!target.InProcess())
        return std::make_unique<HttpRpcChannel>(target);
    if (!factory)
        throw plat::Exception("El servidor de aplicaciones " + progId + " no está disponible en este equipo");
    return factory(target);
}

// Takes no lock: the caller must hold mutex_ and use the pointer only while holding it, since
// Register may move or erase entries.
const ServerRegistry::Entry* ServerRegistry::find(std::string_view server) const
{
    const auto canonical = CanonicalClassId(server);
    // Text that reads as a GUID is compared with class identifiers only, never with ProgIDs.
    for (const Entry& e : entries_)
        if (canonical ? e.classId == *canonical : plat::SameText(e.progId, plat::Trim(server)))
            return &e;
    return nullptr;
}

std::optional<std::string> ServerRegistry::CanonicalClassId(std::string_view text)
{
    std::string t = plat::Trim(text);
    // 38 is 36 characters plus both braces; with a single brace the length stays 37 and the text
    // is rejected below.
    if (t.size() == 38 && t.front() == '{' && t.back() == '}')
        t = t.substr(1, 36);
    if (t.size() != 36)
        return std::nullopt;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The ctype functions are undefined for negative values, which a plain char may hold for
        // non-ASCII text.
        const auto c = static_cast<unsigned char>(t[i]);
        if (dash ? c != '-' : !std::isxdigit(c))
            return std::nullopt;
        t[i] = static_cast<char>(std::toupper(c));
    }
    return "{" + t + "}";
}

}  // namespace data
