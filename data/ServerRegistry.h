#pragma once
// The registration table of application server classes: class identifier
// (GUID text) and ProgID of each, and the factory that opens an in-process
// channel to it. Connecting with an empty computer name uses that factory;
// with a computer name the calls go over HTTP(S) (HttpRpcChannel) to the
// server there, whatever the class.
//
// Default() is the process-wide table, holding the two servers of the
// module from the start: the alternative one with its relay
// (RelayRpcChannel), the classic one without factory until the server
// layer registers its in-process factory at start-up, so that this layer
// needs nothing of the server's. Tests build tables of their own.
//
// Class identifiers match whatever their letter case and with or without
// braces; ProgIDs match ignoring case, as in the system registry. All
// members are safe to call from several threads.

#include "data/ConnectionTarget.h"
#include "data/RpcChannel.h"

#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace data {

using RpcChannelFactory = std::function<std::unique_ptr<RpcChannel>(const ConnectionTarget&)>;

class ServerRegistry {
public:
    // The classic server and the alternative ("Net") one, a relay that its
    // Set_Appserver points at the real host.
    static constexpr std::string_view kClassicClassId = "{F8260AC9-B971-48EC-A8DB-A509B461F20E}";
    static constexpr std::string_view kClassicProgId = "VNmQolba.VNmQolbaDmr";
    static constexpr std::string_view kNetClassId = "{E08B1990-27C0-4E0C-9BE5-1BF0B65ED5AC}";
    static constexpr std::string_view kNetProgId = "VNmQolbaBD.VNmQolba";

    static ServerRegistry& Default();

    // Adds a class or replaces the entry that has the same class identifier
    // or ProgID. An empty factory keeps the one registered before, if any.
    // Raises plat::EConvertError for a class identifier that is no GUID.
    void Register(std::string_view classId, std::string_view progId, RpcChannelFactory inProcess = {});

    // "" when the table does not know the class (or the ProgID).
    std::string ProgIdOf(std::string_view classId) const;
    std::string ClassIdOf(std::string_view progId) const;

    // `server` is a class identifier or a ProgID. Raises plat::Exception
    // "Clase de servidor no registrada: X" for an unknown class and
    // "El servidor de aplicaciones X no está disponible en este equipo" for
    // an in-process connection to a class without factory; whatever the
    // factory or the HTTP channel raise otherwise.
    std::unique_ptr<RpcChannel> Connect(std::string_view server, const ConnectionTarget& target) const;

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, or nothing
    // when the text is no GUID.
    static std::optional<std::string> CanonicalClassId(std::string_view text);

private:
    struct Entry {
        std::string classId;  // canonical
        std::string progId;
        RpcChannelFactory inProcess;
    };

    const Entry* find(std::string_view server) const;

    mutable std::shared_mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace data
