/*
 * Checks how a relay picks the server it forwards calls to and how the session token travels with
 * them. A registry builds an in-process classic server that writes what it sees into the fixture,
 * since the tests never hold that channel themselves. Set_Appserver changes the destination for
 * later calls, and a remote destination is recognised by the URL in the connection error.
 */
#include "data/RelayRpcChannel.h"

#include "data/ERpcError.h"
#include "data/ServerRegistry.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <string>

using data::RelayRpcChannel;
using data::ServerRegistry;
using plat::Variant;

namespace {

// The classic server in process: answers the method's name, opens a
// session on ProgramLogin.
class Classic : public data::RpcChannel {
public:
    // Holds references to the fixture's members, so the counts survive when a channel is replaced
    // by a new one.
    Classic(int& calls, std::string& presented) : calls_(calls), presented_(presented) {}
    Variant Call(const std::string& method, std::vector<Variant>&) override
    {
        ++calls_;
        // Read before a login stores its own token, so this is the token the caller arrived with.
        presented_ = SessionToken();
        if (method == "ProgramLogin")
            KeepSessionToken("tok-clasico");
        return "clásico:" + method;
    }

private:
    int& calls_;
    std::string& presented_;
};

class Relay : public testing::Test {
protected:
    Relay()
    {
        // Each connection builds a new Classic, but all of them share the fixture's calls and
        // presented.
        registry.Register(ServerRegistry::kClassicClassId, ServerRegistry::kClassicProgId,
                          [this](const data::ConnectionTarget&) { return std::make_unique<Classic>(calls, presented); });
    }

    // Takes the arguments by value because Call wants a modifiable vector, which a braced list
    // cannot bind to.
    Variant call(RelayRpcChannel& relay, const std::string& method, std::vector<Variant> args = {})
    {
        return relay.Call(method, args);
    }

    ServerRegistry registry;
    int calls = 0;
    std::string presented;
    data::ConnectionTarget target;
};

// A worker's relay presents its caller's session to whichever server it forwards to.
TEST_F(Relay, AJoinedSessionReachesEveryForwardedChannel)
{
    RelayRpcChannel relay(target, registry);
    relay.JoinSession("tok-llamador");
    call(relay, "Generic");
    EXPECT_EQ(presented, "tok-llamador");
    call(relay, "Set_Appserver", {"SOCKET", ""});
    // Cleared so that the token seen by the first call cannot satisfy the second check.
    presented.clear();
    call(relay, "Generic");
    EXPECT_EQ(presented, "tok-llamador");
    EXPECT_EQ(relay.SessionToken(), "tok-llamador");
}

TEST_F(Relay, ForwardsToTheClassicServerUntilPointedElsewhere)
{
    RelayRpcChannel relay(target, registry);
    EXPECT_EQ(call(relay, "ProgramLogin").AsString(), "clásico:ProgramLogin");
    // The token the classic server kept during the login is visible through the relay.
    EXPECT_EQ(relay.SessionToken(), "tok-clasico");
    EXPECT_TRUE(call(relay, "Set_Appserver", {"SOCKET", ""}).IsEmpty());
    EXPECT_EQ(call(relay, "Generic").AsString(), "clásico:Generic");
    EXPECT_EQ(calls, 2);  // Set_Appserver stays with the relay
}

// Port 1 of the loopback: nothing listens, so the error names the URL the
// relay now forwards to, at once.
TEST_F(Relay, ProtocolAndHostChooseTheRemoteServer)
{
    RelayRpcChannel relay(target, registry);
    const std::pair<const char*, const char*> cases[] = {{"HTTP", "http://127.0.0.1:1"},
                                                         {"https", "https://127.0.0.1:1"}};
    for (const auto& [protocol, url] : cases) {
        SCOPED_TRACE(protocol);
        call(relay, "Set_Appserver", {protocol, "127.0.0.1:1"});
        try {
            call(relay, "ProgramLogin");
            FAIL();
        } catch (const data::ERpcError& e) {
            // Status 0 means the failure came without an HTTP status.
            EXPECT_EQ(e.Status(), 0);
            EXPECT_NE(std::string(e.what()).find(url), std::string::npos) << e.what();
        }
    }
    // Neither login fell back to the classic server.
    EXPECT_EQ(calls, 0);
}

TEST_F(Relay, BadHostChangesNothing)
{
    RelayRpcChannel relay(target, registry);
    // The space makes the host invalid. The error has to come before the destination changes, so
    // the next call still reaches the classic server.
    EXPECT_THROW(call(relay, "Set_Appserver", {"HTTP", "srv nomina"}), plat::EConvertError);
    EXPECT_EQ(call(relay, "Generic").AsString(), "clásico:Generic");
}

TEST(RelayDefault, TheAlternativeServerIsTheRelay)
{
    // Only the type of the channel is checked; no call is made, so no server is needed. The cast
    // gives null for another type of channel.
    const auto channel = ServerRegistry::Default().Connect(ServerRegistry::kNetProgId, {});
    EXPECT_NE(dynamic_cast<RelayRpcChannel*>(channel.get()), nullptr);
}

}  // namespace
