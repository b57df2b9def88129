// The two channels against one test server: the same calls must behave the
// same way in process and over HTTP; then what only HTTP has (statuses of
// malformed requests, body limit, timeouts, TLS, logging).

#include "data/ERpcError.h"
#include "data/HttpRpcChannel.h"
#include "server/rpc/HttpRpcServer.h"
#include "server/rpc/InProcessRpcChannel.h"
#include "server/rpc/RpcDispatcher.h"

#include "platform/Exception.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

using data::ConnectionTarget;
using data::ERpcError;
using data::RpcChannel;
using plat::Variant;
using server::RpcCallContext;
using server::RpcSession;

namespace {

// ---- the test server ------------------------------------------------------

class TokenTable : public server::RpcSessionAuthenticator {
public:
    // Numbers sessions from 1, so the first login yields "tok-1-x9". The counter and the map
    // change under one lock, which keeps two simultaneous logins from getting the same token.
    std::string Open(const std::string& user)
    {
        std::lock_guard lock(mutex_);
        auto s = std::make_shared<RpcSession>();
        s->userCode = user;
        s->sessionId = ++last_;
        s->token = "tok-" + std::to_string(s->sessionId) + "-x9";
        sessions_[s->token] = s;
        return s->token;
    }
    // Returns a shared pointer, so the session stays alive for the caller after the lock is
    // released. An unknown token gives null.
    std::shared_ptr<const RpcSession> Authenticate(const std::string& token) override
    {
        std::lock_guard lock(mutex_);
        const auto it = sessions_.find(token);
        return it == sessions_.end() ? nullptr : it->second;
    }
    bool IsPublic(const std::string& method) const override { return method == "ProgramLogin"; }

private:
    // Guards the counter and the map, since the HTTP server runs handlers on several threads.
    std::mutex mutex_;
    int64_t last_ = 0;
    std::map<std::string, std::shared_ptr<const RpcSession>> sessions_;
};

// Used by the login handler, the default login arguments and the log test. The hand-written JSON
// in kLoginBody repeats this text, so the two must change together.
constexpr const char* kPassword = "secreta-123";

// The token table has two owners: the dispatcher asks it who a token belongs to, and the
// ProgramLogin handler opens sessions in it. Sharing one table is what makes a token issued by a
// login valid for the next call.
std::shared_ptr<server::RpcDispatcher> testDispatcher()
{
    auto tokens = std::make_shared<TokenTable>();
    auto d = std::make_shared<server::RpcDispatcher>(tokens);
    // ProgramLogin(var In, var Out, var Msg): 0 and the answer array, or 1 and the message.
    d->Register("ProgramLogin", 3, [tokens](RpcCallContext& c, std::vector<Variant>& a) {
        // Reads elements 1 and 2 of the first argument as user and password, the positions that
        // loginArgs fills. The other elements are ignored, so a shorter array with three elements
        // also logs in.
        if (a[0][1].AsString() != "ana" || a[0][2].AsString() != kPassword) {
            a[2] = "Usuario o contraseña inválidos";
            return Variant(int32_t{1});
        }
        // The new token leaves through the context and not through the arguments. The failure
        // branch above returns before this line, so a refused login leaves the channel without a
        // session.
        c.issuedToken = tokens->Open("ana");
        a[1] = plat::VarArrayOf({"SQLITE", "varuno", "local", int16_t{4}});
        a[2] = "";
        return Variant(int32_t{0});
    });
    d->Register("Usuario", 0, [](RpcCallContext& c, std::vector<Variant>&) { return Variant(c.session->userCode); });
    d->Register("Eco", 1, [](RpcCallContext&, std::vector<Variant>& a) { return a[0]; });
    // Generic(var DataIn, var DataOut): by-reference output, input left alone.
    d->Register("Generic", 2, [](RpcCallContext&, std::vector<Variant>& a) {
        // Reports the first element and the high bound of the input: for an array of three
        // elements the last value is 2, not 3.
        a[1] = plat::VarArrayOf({"", a[0][0], int32_t(a[0].HighBound())});
        return Variant(int32_t{0});
    });
    d->Register("Falla", 1, [](RpcCallContext&, std::vector<Variant>& a) -> Variant {
        // Overwrites its argument before throwing, so that a test can tell whether a failed call
        // leaks changes back to the caller.
        a[0] = "cambiado";
        throw plat::EDatabaseError("Falla: tabla NM_CONTR");
    });
    // Yields a NaN on the server side, to try a value that fails in the answer and not in the
    // request.
    d->Register("NoFinito", 0, [](RpcCallContext&, std::vector<Variant>&) { return Variant(std::nan("")); });
    // Sleeps for the given number of milliseconds, which lets a test hold a call open while
    // something else happens.
    d->Register("Lento", 1, [](RpcCallContext&, std::vector<Variant>& a) {
        std::this_thread::sleep_for(std::chrono::milliseconds(a[0].AsInteger()));
        return Variant(true);
    });
    return d;
}

// Builds the three arguments ProgramLogin declares: the login array, then placeholders that the
// handler overwrites with its answer array and its message.
std::vector<Variant> loginArgs(const std::string& password = kPassword)
{
    return {plat::VarArrayOf({"alias", "ana", password, "C", int32_t{1}, "NMQOLBA", "127.0.0.1", "DCOM"}),
            Variant(std::vector<Variant>{}), Variant("")};
}

// A refused call leaves here as an exception, which expectRpcError relies on when it wraps this
// helper. A failed assertion returns from this function only, and the calling test goes on.
void login(RpcChannel& channel)
{
    std::vector<Variant> args = loginArgs();
    ASSERT_EQ(channel.Call("ProgramLogin", args).AsInteger(), 0);
}

// A channel of either kind whose token a test can forge.
template <class Base>
class Forging : public Base {
public:
    using Base::Base;
    // The base is a template parameter, so the inherited name is found only through this->.
    void Forge(const std::string& token) { this->KeepSessionToken(token); }
};

// Compares the status exactly but the message by substring, so callers can leave out the parts
// that vary. The tests expect status 0 where no HTTP answer arrived. An exception of another type
// is not caught here and fails the test.
template <class Body>
void expectRpcError(int status, const std::string& messagePart, Body body)
{
    try {
        body();
        FAIL() << "no error";
    } catch (const ERpcError& e) {
        EXPECT_EQ(e.Status(), status) << e.what();
        EXPECT_NE(std::string(e.what()).find(messagePart), std::string::npos) << e.what();
    }
}

// Limits for a healthy local server: 2 s to connect and 10 s for a call. A test about timeouts
// shortens the one it needs.
ConnectionTarget loopback(int port)
{
    ConnectionTarget t;
    t.computerName = "127.0.0.1";
    t.port = port;
    t.connectTimeout = std::chrono::milliseconds(2000);
    t.callTimeout = std::chrono::milliseconds(10000);
    return t;
}

// Port 0 asks the system for a free port, so test runs do not collide; the real number is what
// Listen returns. The four threads matter to the tests that open more connections than that.
server::HttpRpcServer::Options anyPort()
{
    server::HttpRpcServer::Options o;
    o.port = 0;
    o.threads = 4;
    return o;
}

// ---- the same calls on both channels --------------------------------------

class RpcChannels : public testing::TestWithParam<const char*> {
protected:
    // For the in-process runs the server object exists but never listens, and port stays 0.
    void SetUp() override
    {
        if (http())
            port = server.Listen();
    }
    // Builds a string first because the parameter is a char pointer, and comparing pointers would
    // not compare the text.
    bool http() const { return std::string(GetParam()) == "Http"; }

    // Both branches end at the same dispatcher, one through the socket and the other directly.
    // This is what lets one test body state the behaviour of both channels.
    std::unique_ptr<RpcChannel> open(const std::string& forgedToken = "")
    {
        if (http()) {
            auto c = std::make_unique<Forging<data::HttpRpcChannel>>(loopback(port));
            c->Forge(forgedToken);
            return c;
        }
        auto c = std::make_unique<Forging<server::InProcessRpcChannel>>(*dispatcher);
        c->Forge(forgedToken);
        return c;
    }

    // Both held by reference here, shared in the HTTP tests below.
    std::shared_ptr<server::RpcDispatcher> dispatcher = testDispatcher();
    // Declared after the dispatcher it refers to: members are destroyed in reverse order, so the
    // server goes first.
    server::HttpRpcServer server{*dispatcher, anyPort()};
    int port = 0;
};

// Runs three stages on one channel, and their order matters: a call before login, a refused login
// that must not leave a session, then a good login whose token the last call presents without the
// test passing it on.
TEST_P(RpcChannels, LoginGivesTheTokenThatLaterCallsPresent)
{
    const auto channel = open();
    expectRpcError(401, "Sesión inválida o vencida", [&] {
        std::vector<Variant> none;
        channel->Call("Usuario", none);
    });

    std::vector<Variant> wrong = loginArgs("otra");
    // A wrong password is an ordinary answer, not an exception: the result is 1 and the reason
    // comes back in the third argument.
    EXPECT_EQ(channel->Call("ProgramLogin", wrong).AsInteger(), 1);
    EXPECT_EQ(wrong[2].AsString(), "Usuario o contraseña inválidos");
    EXPECT_FALSE(channel->HasSession());

    std::vector<Variant> args = loginArgs();
    EXPECT_EQ(channel->Call("ProgramLogin", args).AsInteger(), 0);
    EXPECT_TRUE(channel->HasSession());
    EXPECT_TRUE(args[1].Identical(plat::VarArrayOf({"SQLITE", "varuno", "local", int16_t{4}})));
    std::vector<Variant> none;
    EXPECT_EQ(channel->Call("Usuario", none).AsString(), "ana");
}

TEST_P(RpcChannels, ForgedTokenIsRefused)
{
    // Shaped like an issued token with text added. The table looks up the whole string, so a
    // matching beginning counts for nothing.
    const auto channel = open("tok-1-x9-falso");
    expectRpcError(401, "Sesión inválida o vencida", [&] {
        std::vector<Variant> none;
        channel->Call("Usuario", none);
    });
}

TEST_P(RpcChannels, ByReferenceArgumentsComeBack)
{
    const auto channel = open();
    login(*channel);
    // The second argument starts out unassigned and must come back filled, while the first must
    // return exactly as sent.
    std::vector<Variant> args{plat::VarArrayOf({"ExecUThProcFunc", int32_t{7}, "GenerarDatos"}), Variant()};
    EXPECT_EQ(channel->Call("Generic", args).AsInteger(), 0);
    EXPECT_TRUE(args[0].Identical(plat::VarArrayOf({"ExecUThProcFunc", int32_t{7}, "GenerarDatos"})));
    EXPECT_TRUE(args[1].Identical(plat::VarArrayOf({"", "ExecUThProcFunc", int32_t{2}})));
}

TEST_P(RpcChannels, EveryKindComesBackAsItLeft)
{
    const auto channel = open();
    login(*channel);
    plat::Currency amount;
    amount.scaled = -123456789;
    // Values are chosen to need their own kind: 70000 does not fit 16 bits, 2 to the 40th does not
    // fit 32, and 200 and 60000 exceed the signed 8-bit and 16-bit ranges. 0.1 has no exact binary
    // form, so a text encoding must keep enough digits. The last element nests an empty array two
    // levels down.
    const Variant all = plat::VarArrayOf(
        {Variant(), Variant::Null(), int16_t{-2}, int32_t{70000}, int64_t{1} << 40, uint8_t{200}, uint16_t{60000},
         0.1, amount, Variant::FromDate(46000.25), true, "Número ñ", plat::VarArrayOf({plat::VarArrayOf({})})});
    std::vector<Variant> args{all};
    // Eco returns its argument, so the same values are checked on both ways back: as the result
    // and as a by-reference argument.
    EXPECT_TRUE(channel->Call("Eco", args).Identical(all));
    EXPECT_TRUE(args[0].Identical(all));
}

TEST_P(RpcChannels, RefusedCallsHaveTheirStatus)
{
    const auto channel = open();
    login(*channel);
    std::vector<Variant> none;
    expectRpcError(404, "Método remoto desconocido: Restar", [&] { channel->Call("Restar", none); });
    // Over HTTP the method name travels in the path. This one must still be answered as an unknown
    // method and not turn into a different route.
    expectRpcError(404, "Método remoto desconocido: ../Eco", [&] { channel->Call("../Eco", none); });
    expectRpcError(400, "Número de argumentos inválido para Eco: se esperaban 1",
                   [&] { channel->Call("Eco", none); });
}

TEST_P(RpcChannels, MethodFailureKeepsItsTypeAndTheArguments)
{
    const auto channel = open();
    login(*channel);
    std::vector<Variant> args{"original"};
    // The exception must arrive as the type the handler threw, also across HTTP; another type
    // would escape this catch and fail the test.
    try {
        channel->Call("Falla", args);
        FAIL();
    } catch (const plat::EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Falla: tabla NM_CONTR");
    }
    // The handler had already written "cambiado" into its list, so this shows that arguments are
    // copied back only when the call succeeds.
    EXPECT_EQ(args[0].AsString(), "original");
}

TEST_P(RpcChannels, ValuesThatCannotTravelAreRefused)
{
    const auto channel = open();
    login(*channel);
    // A NaN has no JSON number form, so it must be refused and not sent as something else.
    std::vector<Variant> nan{std::nan("")};
    EXPECT_THROW(channel->Call("Eco", nan), plat::EConvertError);
    // The byte E9 opens a three-byte sequence in UTF-8, and here nothing follows it, so the string
    // is not valid UTF-8.
    std::vector<Variant> latin1{"caf\xE9"};
    EXPECT_THROW(channel->Call("Eco", latin1), plat::EConvertError);
    std::vector<Variant> none;
    // Here the bad value is born in the handler, yet the caller gets the same exception type as
    // for a bad argument.
    EXPECT_THROW(channel->Call("NoFinito", none), plat::EConvertError);
}

// The names are also the switch: the fixture compares them with "Http", and a different name would
// run in process.
INSTANTIATE_TEST_SUITE_P(Both, RpcChannels, testing::Values("Http", "InProcess"),
                         [](const auto& row) { return std::string(row.param); });

// ---- HTTP only -------------------------------------------------------------

struct RawReply {
    // Stays 0 when the transfer itself fails, which no expected status equals.
    long status = 0;
    std::string body;
};

// Write callback for libcurl: the data has no terminating zero, so its length is passed on, and
// returning less than was offered would abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// A request no channel would send.
RawReply rawPost(int port, const std::string& path, const std::string& body)
{
    RawReply reply;
    CURL* h = curl_easy_init();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // libcurl keeps this pointer without copying and measures the text up to its first zero byte.
    // The body must therefore outlive the transfer, and one with an embedded zero would be cut
    // short.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    if (curl_easy_perform(h) == CURLE_OK)
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_cleanup(h);
    return reply;
}

class HttpRpc : public testing::Test {
protected:
    // Called by each test and not by SetUp, so that a test can adjust the options first. The port
    // is valid only after this returns.
    void start(server::HttpRpcServer::Options options = anyPort())
    {
        server = std::make_unique<server::HttpRpcServer>(dispatcher, std::move(options));
        port = server->Listen();
    }

    std::shared_ptr<server::RpcDispatcher> dispatcher = testDispatcher();
    std::unique_ptr<server::HttpRpcServer> server;
    int port = 0;
};

TEST_F(HttpRpc, MalformedRequestsAreBadRequestsWithJsonErrors)
{
    start();
    // The message parts are searched in the raw JSON reply, where quotes are escaped; that is why
    // one of them contains backslashes. The last two rows share status 404 and differ by message.
    // The row for Eco-2 carries neither a token nor an argument list, yet gets 404: a name that is
    // not an identifier is refused before either is considered.
    const struct {
        const char* name;
        const char* path;
        const char* body;
        long status;
        const char* messagePart;
    } cases[] = {
        {"NotJson", "/rpc/ProgramLogin", "{\"args\":[", 400, "Petición inválida: Texto JSON inválido"},
        {"WrongShape", "/rpc/ProgramLogin", "{\"argumentos\":[]}", 400, "falta la lista \\\"args\\\""},
        {"UntaggedValue", "/rpc/ProgramLogin", "{\"args\":[1,2,3]}", 400, "se esperaba un objeto"},
        {"NoSession", "/rpc/Eco", "{\"args\":[{\"i4\":1}]}", 401, "Sesión inválida o vencida"},
        {"UnknownPath", "/otra", "{}", 404, "Ruta desconocida: /otra"},
        {"MethodNotIdentifier", "/rpc/Eco-2", "{}", 404, "Método remoto desconocido: Eco-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RawReply r = rawPost(port, c.path, c.body);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.body.find("\"error\":"), std::string::npos) << r.body;
        EXPECT_NE(r.body.find(c.messagePart), std::string::npos) << r.body;
    }
}

TEST_F(HttpRpc, OversizedBodyIsRefusedAndTheChannelGoesOn)
{
    auto options = anyPort();
    // 1 << 20 is 1048576, the number the expected message spells out.
    options.maxBodyBytes = std::size_t{1} << 20;
    start(options);
    data::HttpRpcChannel channel(loopback(port));
    login(channel);
    // Just over the limit, and far over it: the refusal must reach the
    // client while it is still sending.
    for (const std::size_t size : {options.maxBodyBytes, 3 * options.maxBodyBytes}) {
        SCOPED_TRACE(size);
        // In the first round the string alone equals the limit, and the JSON around it pushes the
        // body just over. The second round sends 3145728 characters.
        std::vector<Variant> big{std::string(size, 'x')};
        expectRpcError(413, "La petición excede el tamaño máximo de 1048576 bytes",
                       [&] { channel.Call("Eco", big); });
        // The same channel, with the token from its earlier login, must work right after the
        // refusal.
        std::vector<Variant> small{"x"};
        EXPECT_EQ(channel.Call("Eco", small).AsString(), "x");
    }
}

template <class Body>
std::chrono::milliseconds timed(Body body)
{
    // The steady clock is not moved by changes to the system time, so the limits compared against
    // it hold.
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

TEST_F(HttpRpc, ServerThatIsDownFailsAtOnce)
{
    // Starting and stopping a server yields a port number that was just in use and on which
    // nothing listens any more.
    start();
    const int closed = port;
    server->Stop();
    data::HttpRpcChannel channel(loopback(closed));
    const auto elapsed = timed([&] {
        expectRpcError(0, "No fue posible comunicarse con el servidor de aplicaciones http://127.0.0.1:" +
                              std::to_string(closed) + ": conexión rechazada o equipo inalcanzable",
                       [&] { login(channel); });
    });
    // Far below the 10 s call limit, so waiting that limit out would not pass.
    EXPECT_LT(elapsed, std::chrono::seconds(3));
}

// A peer that takes the connection and never answers.
class MuteListener {
public:
    // Listens but never accepts: the system completes the connection from its backlog, so a client
    // connects, sends its request and then waits in vain. The zeroed port makes the system choose
    // one, and getsockname reads it back.
    MuteListener() : fd_(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("no socket");
        port_ = ntohs(a.sin_port);
    }
    ~MuteListener() { close(fd_); }
    // A copy would close the same descriptor a second time.
    MuteListener(const MuteListener&) = delete;
    MuteListener& operator=(const MuteListener&) = delete;
    int Port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

TEST(HttpRpcTimeout, ServerThatNeverAnswersFailsWithinTheCallLimit)
{
    MuteListener mute;
    ConnectionTarget t = loopback(mute.Port());
    t.callTimeout = std::chrono::milliseconds(300);
    data::HttpRpcChannel channel(t);
    const auto elapsed = timed([&] { expectRpcError(0, "No fue posible comunicarse", [&] { login(channel); }); });
    // The lower bound shows that the 300 ms limit ended the call and not an immediate refusal,
    // with 50 ms left for timer rounding.
    EXPECT_GE(elapsed, std::chrono::milliseconds(250));
    EXPECT_LT(elapsed, std::chrono::seconds(3));
}

TEST_F(HttpRpc, StopLetsTheCallUnderWayFinish)
{
    start();
    // The caller thread writes answer and failure, and this thread reads them only after join, so
    // they need no lock.
    Variant answer;
    std::string failure;
    std::thread caller([&] {
        data::HttpRpcChannel channel(loopback(port));
        // An exception that left the thread function would end the whole process, so it is kept as
        // text and checked after the join.
        try {
            login(channel);
            std::vector<Variant> args{int32_t{300}};
            answer = channel.Call("Lento", args);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    // Gives the login time to finish and the 300 ms call time to begin. The wait must stay well
    // below 300 ms, or Stop would find nothing under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server->Stop();
    caller.join();
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(answer.Identical(Variant(true)));
    EXPECT_FALSE(server->Running());
}

TEST_F(HttpRpc, CallsArrivingWhileStoppingAreRefused)
{
    start();
    std::thread slow([&] {
        data::HttpRpcChannel channel(loopback(port));
        login(channel);
        std::vector<Variant> args{int32_t{300}};
        channel.Call("Lento", args);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Stop waits for the slow call, so it needs its own thread while this one makes the late
    // attempt.
    std::thread stopper([&] { server->Stop(); });
    // On the intended timeline the slow call ends at about 300 ms, Stop begins at about 100 and
    // the late login comes at about 150. The login thus falls inside the stop, when a 503 is still
    // answered; after it the connection would simply fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        data::HttpRpcChannel late(loopback(port));
        expectRpcError(503, "El servidor de aplicaciones se está deteniendo", [&] { login(late); });
    }
    slow.join();
    stopper.join();
}

TEST_F(HttpRpc, WorkerThreadsEachWithItsChannel)
{
    start();
    std::atomic<int> good{0};
    std::vector<std::thread> workers;
    // Eight clients against four server threads, so calls have to share them. The worker number is
    // captured by value because the loop goes on changing it while the threads run.
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([&, w] {
            data::HttpRpcChannel channel(loopback(port));
            std::vector<Variant> in = loginArgs();
            if (channel.Call("ProgramLogin", in).AsInteger() != 0)
                return;
            for (int i = 0; i < 20; ++i) {
                // Since i stays below 100, each pair gives its own number: worker 3 in round 7
                // sends 307. An answer delivered to the wrong channel would not match.
                std::vector<Variant> args{int32_t{w * 100 + i}};
                if (channel.Call("Eco", args).AsInteger() == w * 100 + i)
                    ++good;
            }
        });
    for (auto& t : workers)
        t.join();
    // A worker that gave up after a failed login adds nothing, so it shows here as a count below
    // 160.
    EXPECT_EQ(good, 8 * 20);
}

TEST_F(HttpRpc, VerboseLogHoldsNoPasswordNorToken)
{
    auto options = anyPort();
    options.verbose = true;
    std::mutex m;
    std::vector<std::string> lines;
    // Server threads may call this at the same time, hence the lock around the list.
    options.log = [&](const std::string& line) {
        std::lock_guard lock(m);
        lines.push_back(line);
    };
    start(options);
    std::string token;
    {
        data::HttpRpcChannel channel(loopback(port));
        login(channel);
        std::vector<Variant> none;
        channel.Call("Usuario", none);
        // Copied while the channel still exists, because the search through the log comes after it
        // is gone.
        token = channel.SessionToken();
    }
    // The lines are read below without the mutex, so the server has to be stopped first.
    server->Stop();
    std::string all;
    for (const auto& l : lines)
        all += l + "\n";
    // These two checks show that the calls were logged at all; without them an empty log would
    // pass the searches for the password and the token.
    EXPECT_NE(all.find("RPC ProgramLogin 200"), std::string::npos) << all;
    EXPECT_NE(all.find("RPC Usuario 200"), std::string::npos) << all;
    EXPECT_EQ(all.find(kPassword), std::string::npos) << all;
    EXPECT_EQ(all.find(token), std::string::npos) << all;
}

TEST_F(HttpRpc, PortAlreadyTakenIsAnError)
{
    start();
    auto options = anyPort();
    options.port = port;
    // Constructing the second server on the occupied port is expected to succeed; the error
    // belongs to Listen.
    server::HttpRpcServer second(dispatcher, options);
    EXPECT_THROW(second.Listen(), plat::EInOutError);
}

// ---- hostile clients ---------------------------------------------------------

// A client that speaks HTTP by hand, for what no channel would send.
class RawSocket {
public:
    explicit RawSocket(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const timeval wait{5, 0};  // no test hangs on a server that never answers
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("no connection");
    }
    ~RawSocket() { close(fd_); }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    // Reports success only when the whole text was taken, so a partial send counts as a failure.
    // MSG_NOSIGNAL turns writing to a closed connection into an error return, where a signal would
    // otherwise kill the test process. Empty text counts as sent.
    bool Send(const std::string& text) { return send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size()); }
    int Fd() const { return fd_; }

    // Everything until the server closes (or the 5 s guard passes: closed false).
    std::string ReadToClose(bool* closed = nullptr)
    {
        std::string all;
        char buffer[4096];
        for (;;) {
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                all.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            // Zero bytes mean an orderly close, and a reset counts as closed too. When the receive
            // timeout expires, errno holds another value and closed stays false. Nothing may run
            // between recv and this test, as it could change errno.
            if (closed)
                *closed = n == 0 || errno == ECONNRESET;
            return all;
        }
    }

private:
    int fd_;
};

// Each header passed in must bring its own line end; the bare line end added after them closes the
// header block. The path is the public login method, so no token is needed.
std::string rawRequest(const std::string& headers, const std::string& body)
{
    return "POST /rpc/ProgramLogin HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n" + body;
}

// Sends the body as one chunk: its length in hexadecimal, the data, then the zero chunk that ends
// it. A body of 26 bytes starts with "1a". The body must not be empty, or its own size line would
// already be the end marker.
std::string chunked(const std::string& body)
{
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", body.size());
    return size + body + "\r\n0\r\n\r\n";
}

// A valid login written by hand, with three elements in the first array because the handler reads
// no further. Being valid matters: a refusal in the framing test then comes from the headers and
// not from the content.
const std::string kLoginBody = R"({"args":[[{"s":"a"},{"s":"ana"},{"s":"secreta-123"}],[],{"s":""}]})";

TEST_F(HttpRpc, AmbiguousFramingIsRefusedAndTheConnectionClosed)
{
    start();
    const std::string length = "Content-Length: " + std::to_string(kLoginBody.size()) + "\r\n";
    // Two lengths are refused even when they agree, and a length combined with chunked encoding is
    // refused in either header order. The chunked rows send a correctly chunked body, so only the
    // headers are at issue.
    const struct {
        const char* name;
        std::string headers;
        std::string body;
    } cases[] = {
        {"TwoEqualLengths", length + length, kLoginBody},
        {"TwoLengths", length + "Content-Length: 2\r\n", kLoginBody},
        {"LengthAndChunked", length + "Transfer-Encoding: chunked\r\n", chunked(kLoginBody)},
        {"ChunkedAndLength", "Transfer-Encoding: chunked\r\n" + length, chunked(kLoginBody)},
        {"OtherEncoding", "Transfer-Encoding: gzip, chunked\r\n", chunked(kLoginBody)},
        {"TwoEncodings", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", chunked(kLoginBody)},
        {"SignedLength", "Content-Length: +" + std::to_string(kLoginBody.size()) + "\r\n", kLoginBody},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocket raw(port);
        ASSERT_TRUE(raw.Send(rawRequest(c.headers, c.body)));
        bool closed = false;
        const std::string reply = raw.ReadToClose(&closed);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(reply.rfind("HTTP/1.1 400", 0), 0u) << reply;
        EXPECT_NE(reply.find("Petición HTTP inválida"), std::string::npos) << reply;
        // After unclear framing nobody can tell where the next request begins; reading on could
        // take leftover body bytes for a request.
        EXPECT_TRUE(closed);
    }
    // Well framed, either way, the same body logs in.
    for (const std::string& framed : {rawRequest(length + "Connection: close\r\n", kLoginBody),
                                      rawRequest("Transfer-Encoding: chunked\r\nConnection: close\r\n",
                                                 chunked(kLoginBody))}) {
        RawSocket raw(port);
        ASSERT_TRUE(raw.Send(framed));
        // Returns promptly because both requests ask for the connection to be closed; on a
        // kept-alive connection it would wait for the server's idle limit or the 5 s guard.
        const std::string reply = raw.ReadToClose();
        EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
        EXPECT_NE(reply.find("\"token\""), std::string::npos) << reply;
    }
}

TEST_F(HttpRpc, ChunkedBodyPastTheLimitIsRefusedWhileItIsSent)
{
    auto options = anyPort();
    options.maxBodyBytes = std::size_t{1} << 20;
    start(options);
    RawSocket raw(port);
    std::string reply;
    // Reads while the main thread is still sending, because the refusal can arrive midway and a
    // later reset could discard an answer not yet read.
    std::thread reader([&] { reply = raw.ReadToClose(); });
    const std::size_t attack = 50'000'000;
    // The size line is hexadecimal: 10000 is 65536, the same as the 0x10000 characters that
    // follow. The two must change together.
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    std::size_t sent = 0;
    // A failed send is how the loop learns that the server has closed; otherwise it stops after 50
    // million bytes.
    if (raw.Send(rawRequest("Transfer-Encoding: chunked\r\n", "")))
        while (sent < attack && raw.Send(chunk))
            sent += chunk.size();
    reader.join();
    EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply.substr(0, 200);
    EXPECT_NE(reply.find("La petición excede el tamaño máximo de 1048576 bytes"), std::string::npos);
    // The bound of 12.5 million bytes is far above the 1 MiB limit because socket buffers on both
    // sides take in data that the server never reads.
    EXPECT_LT(sent, attack / 4) << "the server read on past the limit";
    // The server must still serve a normal client afterwards.
    data::HttpRpcChannel channel(loopback(port));
    login(channel);
}

TEST_F(HttpRpc, IdleSocketsDoNotDelayACall)
{
    auto options = anyPort();
    // The 200 sockets below share one address, so a count per address must not get in the way.
    options.maxConnectionsPerAddress = 0;
    // Much longer than the 5 s allowed below, so the call cannot pass merely because the idle
    // sockets were dropped first.
    options.idleTimeout = std::chrono::seconds(60);
    start(options);
    std::vector<std::unique_ptr<RawSocket>> idle;
    for (int i = 0; i < 200; ++i)
        idle.push_back(std::make_unique<RawSocket>(port));
    // Each idle socket held one of the 4 threads for its keep-alive wait: the
    // call waited minutes. Generous, not a timing test: well inside the
    // idle sockets' own wait.
    data::HttpRpcChannel channel(loopback(port));
    const auto elapsed = timed([&] {
        login(channel);
        std::vector<Variant> args{"x"};
        EXPECT_EQ(channel.Call("Eco", args).AsString(), "x");
    });
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST_F(HttpRpc, SilentAndTricklingClientsAreDropped)
{
    auto options = anyPort();
    options.readTimeout = std::chrono::seconds(1);
    options.idleTimeout = std::chrono::seconds(1);
    start(options);
    // The trickled rows would last 200 times 100 ms, or 20 s. A limit that started again with
    // every byte would let them run that long, so they test that the limit covers the whole
    // request. The announced body lengths are never reached.
    const struct {
        const char* name;
        std::string first;      // sent at once
        std::string trickled;   // then a byte every 100 ms
    } cases[] = {
        {"Silent", "", ""},
        {"HeadersTrickled", "POST /rpc/ProgramLogin HTTP/1.1\r\n", std::string(200, 'X')},
        {"BodyStalled", rawRequest("Content-Length: 1000\r\n", "{\"args\":"), ""},
        {"BodyTrickled", rawRequest("Content-Length: 100000\r\n", "{\"args\":"), std::string(200, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocket raw(port);
        ASSERT_TRUE(raw.Send(c.first));
        // Set by the main thread once the server has closed, so that the join does not wait out
        // the rest of the 20 s.
        std::atomic<bool> done{false};
        std::thread trickler([&] {
            for (std::size_t i = 0; i < c.trickled.size() && !done; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                // The result is ignored on purpose: once the server has closed, these sends are
                // expected to fail.
                raw.Send(c.trickled.substr(i, 1));
            }
        });
        bool closed = false;
        std::string reply;
        const auto elapsed = timed([&] { reply = raw.ReadToClose(&closed); });
        done = true;
        trickler.join();
        EXPECT_TRUE(closed);
        // Kept below the 5 s receive guard, so the guard running out cannot be mistaken for the
        // server dropping the client.
        EXPECT_LT(elapsed, std::chrono::seconds(4)) << "a worker stayed with the client";
        EXPECT_EQ(reply.find("HTTP/1.1 200"), std::string::npos) << reply;
    }
}

TEST_F(HttpRpc, AddressOverItsConnectionCountIsRefused)
{
    auto options = anyPort();
    options.maxConnectionsPerAddress = 4;
    start(options);
    {
        // The server takes connections on several threads, so which of the
        // five is the one over the count is not known: exactly one is refused.
        std::vector<std::unique_ptr<RawSocket>> sockets;
        for (int i = 0; i < 5; ++i)
            sockets.push_back(std::make_unique<RawSocket>(port));
        std::vector<pollfd> fds;
        for (const auto& s : sockets)
            fds.push_back({s->Fd(), POLLIN, 0});
        // A refused socket becomes readable through its reply or its close, while an accepted one
        // stays quiet because the test sends nothing.
        ASSERT_EQ(poll(fds.data(), fds.size(), 5000), 1) << "one refusal, and only one";
        const auto refused = std::find_if(fds.begin(), fds.end(), [](const pollfd& p) { return p.revents != 0; });
        bool closed = false;
        // The descriptors were added in the order of the sockets, so a position in one list is the
        // index in the other.
        const std::string reply = sockets[static_cast<std::size_t>(refused - fds.begin())]->ReadToClose(&closed);
        EXPECT_EQ(reply.rfind("HTTP/1.1 503", 0), 0u) << reply;
        EXPECT_NE(reply.find("Demasiadas conexiones abiertas desde esta dirección (límite 4)"), std::string::npos);
        EXPECT_TRUE(closed);
        for (pollfd& p : fds)
            p.revents = 0;
        // poll skips negative descriptors. The refused socket would otherwise keep reporting its
        // closed state and hide whether the other four are quiet.
        refused->fd = -1;
        EXPECT_EQ(poll(fds.data(), fds.size(), 300), 0) << "the other four stay open";
    }
    // The slots come back as the server sees the sockets close.
    data::HttpRpcChannel channel(loopback(port));
    bool served = false;
    // Up to 50 attempts 100 ms apart allow about 5 s for the closed sockets to be noticed; until
    // then a refusal arrives as ERpcError and is retried.
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        try {
            login(channel);
            served = true;
        } catch (const ERpcError&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_TRUE(served);
}

// ---- TLS --------------------------------------------------------------------

class HttpsRpc : public HttpRpc {
protected:
    void SetUp() override
    {
        // The process number keeps test processes that run side by side out of each other's
        // directory.
        dir = std::filesystem::path(testing::TempDir()) / ("rpc-tls-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                                    " -days 2 -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1,DNS:localhost"
                                    " -keyout '" + (dir / "key.pem").string() + "' -out '" +
                                    (dir / "cert.pem").string() + "' >/dev/null 2>&1";
        // A failure here skips the test body, but TearDown still runs and removes the directory.
        ASSERT_EQ(std::system(command.c_str()), 0) << "openssl could not make the test certificate";
        auto options = anyPort();
        options.tlsCertFile = (dir / "cert.pem").string();
        options.tlsKeyFile = (dir / "key.pem").string();
        start(options);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A self-signed certificate is its own issuer, so naming that same file as the authority is
    // enough to verify it. Without it the client has nothing that vouches for the server.
    ConnectionTarget target(bool trusted) const
    {
        ConnectionTarget t = loopback(port);
        t.tls = true;
        if (trusted)
            t.caFile = (dir / "cert.pem").string();
        return t;
    }

    std::filesystem::path dir;
};

TEST_F(HttpsRpc, TrustedCertificateCarriesTheCalls)
{
    data::HttpRpcChannel channel(target(true));
    EXPECT_EQ(channel.BaseUrl().rfind("https://", 0), 0u);
    login(channel);
    std::vector<Variant> none;
    EXPECT_EQ(channel.Call("Usuario", none).AsString(), "ana");
}

TEST_F(HttpsRpc, UntrustedCertificateIsRefused)
{
    data::HttpRpcChannel channel(target(false));
    // Status 0, because the handshake fails before an HTTP request can be answered.
    expectRpcError(0, ": el certificado del servidor no es de confianza", [&] { login(channel); });
}

TEST_F(HttpsRpc, PlainHttpToTheTlsPortGetsNoAnswer)
{
    // This target leaves TLS off, so the client speaks plain HTTP. Only the exception type is
    // checked, not the status or wording.
    data::HttpRpcChannel channel(loopback(port));
    EXPECT_THROW(login(channel), ERpcError);
}

TEST(HttpRpcServer, CertificateThatDoesNotLoadIsAnError)
{
    auto options = anyPort();
    options.tlsCertFile = "/nonexistent/cert.pem";
    options.tlsKeyFile = "/nonexistent/key.pem";
    // Construction accepts the missing files, and the error comes from Listen. The second server
    // names a certificate but no key, and must fail in the same way.
    server::HttpRpcServer s(testDispatcher(), options);
    EXPECT_THROW(s.Listen(), plat::EInOutError);
    options.tlsKeyFile.clear();
    server::HttpRpcServer half(testDispatcher(), options);
    EXPECT_THROW(half.Listen(), plat::EInOutError);
}

}  // namespace
