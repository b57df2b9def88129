#include "data/SDCOMConnection.h"

#include "data/EConnectionFailed.h"
#include "platform/StrUtils.h"

#include "StandInServer.h"

#include <gtest/gtest.h>

using data::SDCOMConnection;
using data::ServerRegistry;

namespace {

// Well formed but not registered, so looking it up yields no ProgID.
const std::string kUnlistedGuid = "{11111111-2222-3333-4444-555555555555}";

class SDCOMConnectionTest : public ::testing::Test {
protected:
    std::shared_ptr<standin::ServerState> state = std::make_shared<standin::ServerState>();
    std::unique_ptr<ServerRegistry> registry = standin::Registry(state);
    SDCOMConnection connection{"DCOMCnction", *registry};
};

// A known id goes in first, so the empty result shows that the second call cleared it.
TEST_F(SDCOMConnectionTest, EmptyNetGuidReadsBackEmpty)
{
    connection.SetServerGUIDNet(std::string(ServerRegistry::kNetClassId));
    connection.SetServerGUIDNet("");
    EXPECT_EQ(connection.ServerGUIDNet(), "");
}

// An id the registry cannot name must not wipe the name already set; a known id replaces it, as
// the next test shows.
TEST_F(SDCOMConnectionTest, GuidWithoutProgIdKeepsTheNetName)
{
    connection.SetServerNameNet("Otro.Servidor");
    connection.SetServerGUIDNet(kUnlistedGuid);
    EXPECT_EQ(connection.ServerGUIDNet(), kUnlistedGuid);
    EXPECT_EQ(connection.ServerNameNet(), "Otro.Servidor");
}

TEST_F(SDCOMConnectionTest, GuidTextIsReadInBracesUpperCase)
{
    connection.SetServerGUIDNet("e08b1990-27c0-4e0c-9be5-1bf0b65ed5ac");
    EXPECT_EQ(connection.ServerGUIDNet(), ServerRegistry::kNetClassId);
    EXPECT_EQ(connection.ServerNameNet(), ServerRegistry::kNetProgId);  // the registry's ProgID
}

TEST_F(SDCOMConnectionTest, ZeroGuidReadsEmpty)
{
    // Not all zeros: this is COM's IUnknown interface id, and it too reads back as no class.
    connection.SetServerGUIDNet("{00000000-0000-0000-C000-000000000046}");
    EXPECT_EQ(connection.ServerGUIDNet(), "");
}

TEST_F(SDCOMConnectionTest, InvalidGuidRaisesConvertError)
{
    EXPECT_THROW(connection.SetServerGUIDNet("{no-es-un-guid}"), plat::EConvertError);
}

TEST_F(SDCOMConnectionTest, NetNameTakesTheRegistrysGuidOrZero)
{
    connection.SetServerNameNet(std::string(ServerRegistry::kNetProgId));
    EXPECT_EQ(connection.ServerGUIDNet(), ServerRegistry::kNetClassId);
    // An unknown name clears the id left by the previous name; otherwise the pair would describe
    // two different servers.
    connection.SetServerNameNet("Desconocido.Servidor");
    EXPECT_EQ(connection.ServerGUIDNet(), "");
}

TEST_F(SDCOMConnectionTest, ChangingTheIdentityClosesUnlessLoading)
{
    connection.SetServerName(std::string(ServerRegistry::kClassicProgId));
    connection.Open();
    // While loading, properties arrive one by one, so a change of identity leaves the connection
    // open. The same kind of change closes it once loading is over.
    connection.SetLoading(true);
    connection.SetServerGUIDNet(kUnlistedGuid);
    EXPECT_TRUE(connection.Connected());
    connection.SetLoading(false);
    connection.SetServerNameNet("Otro.Servidor");
    EXPECT_FALSE(connection.Connected());
}

TEST_F(SDCOMConnectionTest, AppServerConnectsAndCalls)
{
    connection.SetServerGUID(std::string(ServerRegistry::kClassicClassId));
    EXPECT_EQ(connection.ServerName(), ServerRegistry::kClassicProgId);
    std::vector<plat::Variant> args{plat::Variant("x")};
    // Open was not called: AppServer connects on demand, using the name that the class id brought
    // in from the registry.
    connection.AppServer().Call("Generic", args);
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(state->calls["Generic"], 1);
}

TEST_F(SDCOMConnectionTest, SessionGuidOutsideTheRegistryConnectsByName)
{
    connection.SetServerName(std::string(ServerRegistry::kClassicProgId));
    // Set after the name, which has to survive an id the registry does not know, since Open then
    // relies on it.
    connection.SetServerGUID("{F8260AC9-B971-48EC-A8DB-A509B461F20E}");
    connection.Open();
    EXPECT_TRUE(connection.Connected());
}

// computer is what the user typed and expectedComputer what the message shows: three blanks become
// "LocalMachine". An empty cause accepts any text.
struct FailureCase {
    const char* name;
    const char* computer;
    const char* expectedComputer;
    const char* cause;  // the start of the Spanish cause beside the fixed text
};

class SDCOMConnectionFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SDCOMConnectionFailure, ReportsTheFixedMessage)
{
    ServerRegistry bare;  // the classic class without an in-process factory
    bare.Register(ServerRegistry::kClassicClassId, ServerRegistry::kClassicProgId);
    SDCOMConnection connection("DCOMCnction", bare);
    // Bounds the wait for the remote cases, so a host that stays silent cannot stall the run.
    connection.TargetOptions.connectTimeout = std::chrono::milliseconds(2000);
    connection.SetComputerName(GetParam().computer);
    connection.SetServerName(std::string(ServerRegistry::kClassicProgId));
    try {
        connection.Open();
        FAIL() << "connected";
    } catch (const data::EConnectionFailed& e) {
        // The exception carries the trimmed input, which is empty for the local machine; only the
        // message text puts "LocalMachine" in its place.
        EXPECT_EQ(e.ComputerName(), plat::Trim(GetParam().computer));
        // rfind from position 0 matches only at the start, so this is a test for a prefix.
        EXPECT_EQ(e.Cause().rfind(GetParam().cause, 0), 0u) << e.Cause();
        // The lines are separated by bare carriage returns, and the comparison depends on that.
        const std::string head = std::string("SDCOM DCOMCnction. Non successful connection Server!\r\r") +
                                 "ComputerName: " + GetParam().expectedComputer + "\r" +
                                 "Server Name: VNmQolba.VNmQolbaDmr\r\rError message:\r";
        const std::string text = e.what();
        EXPECT_EQ(text.substr(0, head.size()), head);
        // The cause after the fixed head varies with the system, so only its presence is checked.
        EXPECT_GT(text.size(), head.size());
    }
    EXPECT_FALSE(connection.Connected());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SDCOMConnectionFailure,
    ::testing::Values(FailureCase{"LocalMachine", "", "LocalMachine", ""},
                      FailureCase{"BlankIsLocalMachine", "   ", "LocalMachine", ""},
                      // Port 9 on loopback: nothing listens, the probe finds no answer.
                      FailureCase{"RemoteHostNobodyListens", "127.0.0.1:9", "127.0.0.1:9",
                                  "conexión rechazada o equipo inalcanzable"},
                      // .invalid never resolves (RFC 6761).
                      FailureCase{"NameNotFound", "equipo.invalid:8211", "equipo.invalid:8211",
                                  "no se encontró el nombre del equipo"}),
    [](const ::testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

}  // namespace
