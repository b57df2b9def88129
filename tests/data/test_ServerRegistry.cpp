/*
 * Checks how a server is addressed and found: the URL built from a ConnectionTarget, the canonical
 * form of class ids, the lookups between ProgID and class id, and the channel that Connect
 * chooses. A blank computer name leads to the registered in-process factory, any other name to an
 * HTTP channel. A fake channel and a counting factory show which way was taken without needing a
 * server.
 */
#include "data/ServerRegistry.h"

#include "data/HttpRpcChannel.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <string>

using data::ConnectionTarget;
using data::ServerRegistry;

namespace {

// A port of 0 means the field is not set, so the port in the computer name applies, or 8211 if
// there is none there either.
struct UrlCase {
    const char* name;
    const char* computerName;
    int port;
    bool tls;
    const char* url;  // nullptr: refused
};

class ConnectionTargetUrl : public testing::TestWithParam<UrlCase> {};

TEST_P(ConnectionTargetUrl, BuildsOrRefuses)
{
    ConnectionTarget t;
    t.computerName = GetParam().computerName;
    t.port = GetParam().port;
    t.tls = GetParam().tls;
    if (GetParam().url == nullptr) {
        EXPECT_THROW(t.BaseUrl(), plat::EConvertError);
    } else {
        EXPECT_EQ(t.BaseUrl(), GetParam().url);
    }
}

// The port field beats the one in the name: "srvnomina:9000" with 9100 gives 9100. A scheme is
// read in any case, and https switches TLS on even with the flag off. A lone trailing slash is
// dropped, but a real path is refused. A port in the name must be a number from 1 to 65535.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionTargetUrl,
    testing::Values(UrlCase{"HostAlone", "srvnomina", 0, false, "http://srvnomina:8211"},
                    UrlCase{"HostAndPort", "srvnomina:9000", 0, false, "http://srvnomina:9000"},
                    UrlCase{"PortFieldWins", "srvnomina:9000", 9100, false, "http://srvnomina:9100"},
                    UrlCase{"TlsFlag", "10.0.0.5", 0, true, "https://10.0.0.5:8211"},
                    UrlCase{"HttpsScheme", "HTTPS://srv.example.co/", 0, false, "https://srv.example.co:8211"},
                    UrlCase{"HttpScheme", "http://srv:81", 0, false, "http://srv:81"},
                    UrlCase{"Ipv6", "[::1]:9000", 0, false, "http://[::1]:9000"},
                    UrlCase{"Blanks", "  srv  ", 0, false, "http://srv:8211"},
                    UrlCase{"InnerBlank", "srv nomina", 0, false, nullptr},
                    UrlCase{"UserPart", "ana@srv", 0, false, nullptr},
                    UrlCase{"PathPart", "srv/rpc", 0, false, nullptr},
                    UrlCase{"PortZero", "srv:0", 0, false, nullptr},
                    UrlCase{"PortTooBig", "srv:65536", 0, false, nullptr},
                    UrlCase{"PortNotNumber", "srv:http", 0, false, nullptr},
                    UrlCase{"EmptyPort", "srv:", 0, false, nullptr},
                    UrlCase{"BadIpv6", "[::g]", 0, false, nullptr},
                    UrlCase{"UnclosedIpv6", "[::1", 0, false, nullptr}),
    [](const auto& row) { return std::string(row.param.name); });

// Blanks count as empty, so a field holding only spaces does not turn into a remote host.
TEST(ConnectionTarget, BlankComputerNameIsInProcess)
{
    ConnectionTarget t;
    EXPECT_TRUE(t.InProcess());
    t.computerName = "  ";
    EXPECT_TRUE(t.InProcess());
    t.computerName = "srv";
    EXPECT_FALSE(t.InProcess());
}

TEST(ServerRegistry, CanonicalClassIdIgnoresCaseAndBraces)
{
    EXPECT_EQ(ServerRegistry::CanonicalClassId("f8260ac9-b971-48ec-a8db-a509b461f20e"),
              "{F8260AC9-B971-48EC-A8DB-A509B461F20E}");
    EXPECT_EQ(ServerRegistry::CanonicalClassId(" {f8260ac9-b971-48ec-a8db-a509b461f20e} "),
              "{F8260AC9-B971-48EC-A8DB-A509B461F20E}");
    // In turn: nothing at all, a ProgID, a last group one digit short, a plus sign where a hyphen
    // belongs, and a G that is no hexadecimal digit. Such text gives an empty result and does not
    // throw.
    for (const char* bad : {"", "VNmQolba.VNmQolbaDmr", "{5C3E8A71-2B94-4D6F-A1E0-7F9B3C2D4E1}",
                            "{5C3E8A71+2B94-4D6F-A1E0-7F9B3C2D4E18}", "{5C3E8A71-2B94-4D6F-A1E0-7F9B3C2D4E1G}"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ServerRegistry::CanonicalClassId(bad));
    }
}

// Lookups ignore case in both directions and take class ids without braces. What they do not find,
// malformed ids included, comes back as an empty string, so callers need no exception handling.
TEST(ServerRegistry, DefaultKnowsBothServersBothWays)
{
    const ServerRegistry& r = ServerRegistry::Default();
    EXPECT_EQ(r.ProgIdOf(ServerRegistry::kClassicClassId), ServerRegistry::kClassicProgId);
    EXPECT_EQ(r.ProgIdOf("e08b1990-27c0-4e0c-9be5-1bf0b65ed5ac"), ServerRegistry::kNetProgId);
    EXPECT_EQ(r.ClassIdOf("vnmqolba.vnmqolbadmr"), ServerRegistry::kClassicClassId);
    EXPECT_EQ(r.ClassIdOf(ServerRegistry::kNetProgId), ServerRegistry::kNetClassId);
    EXPECT_EQ(r.ProgIdOf("{00000000-0000-0000-0000-000000000001}"), "");
    EXPECT_EQ(r.ClassIdOf("Otro.Servidor"), "");
    EXPECT_EQ(r.ProgIdOf("no es un guid"), "");
}

// Its type is the point: a dynamic_cast to it tells a channel made by the registered factory from
// an HTTP one.
class FakeChannel : public data::RpcChannel {
public:
    explicit FakeChannel(std::string computerName) : computerName_(std::move(computerName)) {}
    plat::Variant Call(const std::string&, std::vector<plat::Variant>&) override { return computerName_; }

private:
    std::string computerName_;
};

// Counts channels made, not calls on them. The lambda keeps a reference to the counter, so the
// counter must live as long as the registry may connect.
data::RpcChannelFactory fakeFactory(int& calls)
{
    return [&calls](const ConnectionTarget& t) {
        ++calls;
        return std::make_unique<FakeChannel>(t.computerName);
    };
}

constexpr const char* kClassId = "{11111111-2222-3333-4444-555555555555}";

TEST(ServerRegistry, EmptyComputerNameUsesTheInProcessFactory)
{
    ServerRegistry r;
    int calls = 0;
    r.Register(kClassId, "Prueba.Servidor", fakeFactory(calls));
    // Connect accepts either a ProgID or a class id, both in loose spelling. The empty target has
    // a blank computer name and so stays in process.
    EXPECT_NE(dynamic_cast<FakeChannel*>(r.Connect("prueba.servidor", {}).get()), nullptr);
    EXPECT_NE(dynamic_cast<FakeChannel*>(r.Connect("11111111-2222-3333-4444-555555555555", {}).get()), nullptr);
    EXPECT_EQ(calls, 2);
}

TEST(ServerRegistry, ComputerNameGoesOverHttp)
{
    ServerRegistry r;
    int calls = 0;
    r.Register(kClassId, "Prueba.Servidor", fakeFactory(calls));
    ConnectionTarget t;
    t.computerName = "srvnomina:9000";
    const auto channel = r.Connect(kClassId, t);
    const auto* http = dynamic_cast<data::HttpRpcChannel*>(channel.get());
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(http->BaseUrl(), "http://srvnomina:9000");
    // A factory is registered, yet a computer name bypasses it entirely.
    EXPECT_EQ(calls, 0);
}

TEST(ServerRegistry, RefusesUnknownClassesAndMissingFactories)
{
    ServerRegistry r;
    // Without a factory the class is known by name but cannot be reached in process, which gives a
    // different error from an unknown class.
    r.Register(kClassId, "Prueba.Servidor");
    try {
        r.Connect("Otro.Servidor", {});
        FAIL();
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "Clase de servidor no registrada: Otro.Servidor");
    }
    try {
        r.Connect(kClassId, {});
        FAIL();
    } catch (const plat::Exception& e) {
        // Asked for by class id, yet the message names the ProgID, which is what a user can
        // recognise.
        EXPECT_STREQ(e.what(), "El servidor de aplicaciones Prueba.Servidor no está disponible en este equipo");
    }
    // A malformed class id is refused on registration, before it can become a key that no lookup
    // would match.
    EXPECT_THROW(r.Register("no-guid", "X.Y"), plat::EConvertError);
}

TEST(ServerRegistry, RegisteringAgainReplacesAndKeepsTheFactory)
{
    ServerRegistry r;
    int calls = 0;
    r.Register(kClassId, "Prueba.Servidor", fakeFactory(calls));
    // Entries are keyed by class id, so this renames the existing one. The old ProgID stops
    // resolving, and the count of 1 below shows that the first factory still serves the new name.
    r.Register(kClassId, "Prueba.Nuevo");  // new ProgID, factory kept
    EXPECT_EQ(r.ProgIdOf(kClassId), "Prueba.Nuevo");
    EXPECT_EQ(r.ClassIdOf("Prueba.Servidor"), "");
    r.Connect("Prueba.Nuevo", {});
    EXPECT_EQ(calls, 1);
}

}  // namespace
