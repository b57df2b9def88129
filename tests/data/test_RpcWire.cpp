/*
 * Checks the JSON text that carries calls, replies and faults between client and application
 * server, mostly by encoding a value, decoding it and comparing. Malformed requests and replies
 * come from two tables that share one row type, and each must raise an ERpcError with its own
 * status. Fault tests capture a live exception as an RpcFault, pass it through the wire format and
 * raise it again. The HTTP status goes beside the body, so it can stand in when the body says
 * nothing useful.
 */
#include "data/ERpcError.h"
#include "data/RpcFault.h"
#include "data/RpcWire.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <typeinfo>

using data::ERpcError;
using data::RpcFault;
using data::RpcWire;
using plat::Variant;

namespace {

TEST(RpcWire, ReplyCarriesResultArgsAndToken)
{
    // The 16-bit integer and the nested array with a Null are compared with Identical, so a value
    // that came back equal but with another type would fail.
    const std::vector<Variant> args{int16_t{7}, plat::VarArrayOf({"a", Variant::Null()})};
    const std::string text = RpcWire::EncodeReply(Variant(int32_t{0}), args, "t0k\"en");
    const RpcWire::Reply reply = RpcWire::DecodeReply(text);
    EXPECT_TRUE(reply.result.Identical(Variant(int32_t{0})));
    // Stops the test here on a wrong count, because the next lines index the list.
    ASSERT_EQ(reply.args.size(), 2u);
    EXPECT_TRUE(reply.args[0].Identical(args[0]));
    EXPECT_TRUE(reply.args[1].Identical(args[1]));
    EXPECT_EQ(reply.token, "t0k\"en");
    EXPECT_EQ(RpcWire::DecodeReply(RpcWire::EncodeReply(Variant(), {}, "")).token, "");
}

// Either side may add keys, such as "trace" or "server" here, without breaking a reader that does
// not use them.
TEST(RpcWire, ReadersIgnoreKeysTheyDoNotKnow)
{
    EXPECT_EQ(RpcWire::DecodeRequest(R"({"args":[{"i4":1}],"trace":"x"})").size(), 1u);
    EXPECT_EQ(RpcWire::DecodeReply(R"({"result":{"empty":0},"args":[],"server":"b"})").args.size(), 0u);
}

// A malformed body and a fragment its error must contain. The name becomes part of the test's
// name, so it may hold only letters, digits and underscores.
struct BadMessage {
    const char* name;
    const char* body;
    const char* messagePart;
};

class RpcWireBadRequest : public testing::TestWithParam<BadMessage> {};

TEST_P(RpcWireBadRequest, IsBadRequestWithSpanishMessage)
{
    try {
        RpcWire::DecodeRequest(GetParam().body);
        FAIL() << "accepted " << GetParam().body;
    } catch (const ERpcError& e) {
        EXPECT_EQ(e.Status(), data::RpcStatus::BadRequest);
        EXPECT_NE(std::string(e.what()).find(GetParam().messagePart), std::string::npos) << e.what();
    }
}

// Goes from text that is not JSON, through the wrong outer shape, to a bad value inside a
// well-formed list: 99999 does not fit "i2", whose top is 32767.
INSTANTIATE_TEST_SUITE_P(Cases, RpcWireBadRequest,
                         testing::Values(BadMessage{"NotJson", "{args:", "JSON inválido"},
                                         BadMessage{"Empty", "", "Texto JSON inválido cerca de la posición 0"},
                                         BadMessage{"NotAnObject", "[1]", "se esperaba un objeto"},
                                         BadMessage{"NoArgs", R"({"argz":[]})", "falta la lista \"args\""},
                                         BadMessage{"ArgsNotAList", R"({"args":{"i4":1}})",
                                                    "\"args\" debe ser una lista"},
                                         BadMessage{"BadVariant", R"({"args":[{"i2":99999}]})", "fuera del rango"}),
                         [](const auto& row) { return std::string(row.param.name); });

class RpcWireBadReply : public testing::TestWithParam<BadMessage> {};

// A reply that cannot be read counts as no answer at all, whereas a malformed request is blamed on
// the request.
TEST_P(RpcWireBadReply, IsNoAnswer)
{
    try {
        RpcWire::DecodeReply(GetParam().body);
        FAIL() << "accepted " << GetParam().body;
    } catch (const ERpcError& e) {
        EXPECT_EQ(e.Status(), data::RpcStatus::NoAnswer);
        EXPECT_NE(std::string(e.what()).find(GetParam().messagePart), std::string::npos) << e.what();
    }
}

// The token may be left out, but when present it must be text, so the number 5 is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, RpcWireBadReply,
    testing::Values(BadMessage{"HtmlPage", "<html>", "Respuesta inválida del servidor de aplicaciones"},
                    BadMessage{"NoResult", R"({"args":[]})", "falta \"result\""},
                    BadMessage{"BadResult", R"({"result":5,"args":[]})", "se esperaba un objeto"},
                    BadMessage{"TokenNotText", R"({"result":{"empty":0},"args":[],"token":5})", "\"token\""}),
    [](const auto& row) { return std::string(row.param.name); });

// What a method raises comes back as the same type with the same text.
template <class E>
void expectRoundTrip(const char* name)
{
    SCOPED_TRACE(name);
    RpcFault fault;
    try {
        throw E("Tabla no encontrada: NM_CONTR");
    } catch (...) {
        // Must run inside the handler, while the exception is still the current one.
        fault = RpcFault::FromCurrentException();
    }
    // The status is handed over separately, as HTTP would carry it, and the body holds the rest.
    const RpcFault back = RpcWire::DecodeFault(fault.status, RpcWire::EncodeFault(fault));
    EXPECT_EQ(back.kind, name);
    try {
        back.Raise();
    } catch (const std::exception& e) {
        // typeid on a reference gives the dynamic type, so coming back as a mere base class would
        // fail.
        EXPECT_EQ(typeid(e), typeid(E));
        EXPECT_STREQ(e.what(), "Tabla no encontrada: NM_CONTR");
    }
}

TEST(RpcFault, KeepsTheExceptionTypeAcrossTheWire)
{
    expectRoundTrip<plat::EDatabaseError>("EDatabaseError");
    expectRoundTrip<plat::EConvertError>("EConvertError");
    expectRoundTrip<plat::EVariantError>("EVariantError");
    expectRoundTrip<plat::EZeroDivide>("EZeroDivide");
    expectRoundTrip<plat::EInOutError>("EInOutError");
    expectRoundTrip<plat::Exception>("Exception");
}

// Types outside the platform's own cannot be rebuilt by name, so they come back as plat::Exception
// with status 500.
TEST(RpcFault, ForeignExceptionsBecomePlatformExceptions)
{
    RpcFault fault;
    try {
        throw std::out_of_range("vector");
    } catch (...) {
        fault = RpcFault::FromCurrentException();
    }
    EXPECT_EQ(fault.status, 500);
    EXPECT_THROW(fault.Raise(), plat::Exception);
    try {
        // An int carries no text, so a fixed message takes its place.
        throw 42;
    } catch (...) {
        fault = RpcFault::FromCurrentException();
    }
    EXPECT_EQ(fault.message, "Error desconocido en el servidor de aplicaciones");
}

// NoAnswer describes the inner call that failed. The outer call does get an answer, so its fault
// carries BadGateway instead.
TEST(RpcFault, TransportFailureInsideAMethodIsBadGateway)
{
    RpcFault fault;
    try {
        throw ERpcError(data::RpcStatus::NoAnswer, "sin respuesta");
    } catch (...) {
        fault = RpcFault::FromCurrentException();
    }
    EXPECT_EQ(fault.status, data::RpcStatus::BadGateway);
}

TEST(RpcFault, MessageThatIsNotUtf8StillTravels)
{
    RpcFault fault;
    try {
        // A lone 0xE9 is not valid UTF-8. Encoding must not throw over it; it arrives as the
        // replacement character, bytes EF BF BD.
        throw plat::EDatabaseError("caf\xE9");
    } catch (...) {
        fault = RpcFault::FromCurrentException();
    }
    EXPECT_EQ(RpcWire::DecodeFault(500, RpcWire::EncodeFault(fault)).message, "caf\xEF\xBF\xBD");
}

TEST(RpcFault, BodyThatIsNotOursGivesTheStatus)
{
    // With no kind to rebuild, the fault raises an ERpcError that keeps the status, 502 here.
    const RpcFault fault = RpcWire::DecodeFault(502, "<html>Bad gateway</html>");
    EXPECT_EQ(fault.message, "El servidor de aplicaciones respondió con el estado HTTP 502");
    try {
        fault.Raise();
        FAIL();
    } catch (const ERpcError& e) {
        EXPECT_EQ(e.Status(), 502);
    }
}

// A user would see an empty error: the status speaks instead, the kind stays.
TEST(RpcFault, EmptyMessageGivesTheStatus)
{
    // The body is valid JSON, unlike the HTML page above, so the kind is read from it and only the
    // message is made up from status 500.
    const RpcFault fault = RpcWire::DecodeFault(500, R"({"error":"","kind":"EDatabaseError"})");
    EXPECT_EQ(fault.message, "El servidor de aplicaciones respondió con el estado HTTP 500");
    EXPECT_EQ(fault.kind, "EDatabaseError");
}

}  // namespace
