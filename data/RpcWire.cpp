/*
 * Writes and reads the JSON bodies of requests, replies and faults. The encoders append text
 * directly to a string, while the three decoders share readMessage, which walks the object and
 * hands each key to a callback. Unknown keys are skipped, so a message may carry extra ones. Keys
 * may come in any order, and required ones are checked only after the walk. A malformed request or
 * reply raises ERpcError, but a malformed fault falls back to a message built from its status.
 */
#include "data/RpcWire.h"

#include "data/ERpcError.h"
#include "data/JsonReader.h"
#include "data/JsonWriter.h"
#include "data/VariantJson.h"
#include "platform/Exception.h"

#include <functional>

namespace data {

using plat::Variant;

namespace {

constexpr const char* kRequest = "Petición inválida";
constexpr const char* kReply = "Respuesta inválida del servidor de aplicaciones";

// Walks the keys of the message object, giving each to `onKey`, which
// reads its value or returns false to have it skipped. Any conversion
// error becomes ERpcError(status) with `what` in front.
void readMessage(std::string_view body, int status, const char* what,
                 const std::function<bool(const std::string&, JsonReader&)>& onKey, std::string* scratch = nullptr)
{
    try {
        JsonReader r(body, scratch);
        // Checked before Expect so that the error can name the kind of value found.
        if (r.Peek() != '{')
            throw plat::EConvertError("se esperaba un objeto JSON, no " + std::string(r.NextKind()));
        r.Expect('{');
        // An empty object is accepted here; whether a key is missing is for the decoder to say.
        if (!r.Consume('}')) {
            do {
                const std::string key = r.ReadString();
                r.Expect(':');
                // Skipping consumes the value, leaving the reader at the comma or brace that the
                // loop expects next. The depth limit applies to ignored values too.
                if (!onKey(key, r))
                    r.SkipValue(VariantJson::kMaxDepth);
            } while (r.Consume(','));
            r.Expect('}');
        }
        // Text after the closing brace makes the whole message invalid.
        if (!r.AtEnd())
            r.Fail();
    } catch (const plat::EConvertError& e) {
        throw ERpcError(status, std::string(what) + ": " + e.what());
    }
}

// Returns true in every case that does not raise, so a callback can pass its result on as "value
// read". If "args" appears twice, the later list replaces the earlier one.
bool readArgs(JsonReader& r, std::vector<Variant>& args, bool& found)
{
    if (r.Peek() != '[')
        throw plat::EConvertError("\"args\" debe ser una lista, no " + std::string(r.NextKind()));
    Variant list = VariantJson::Read(r, -1);  // the list is the message's, its elements are arguments
    args = std::move(list.Elements());
    found = true;
    return true;
}

// Writes the "args" member without the surrounding braces, so requests and replies can both embed
// it. No arguments give "args":[], which the decoders need, since they refuse a message without
// the list.
void appendArgs(std::string& out, const std::vector<Variant>& args)
{
    out += "\"args\":[";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            out += ',';
        VariantJson::Append(out, args[i]);
    }
    out += ']';
}

}  // namespace

// Accepts 1 to 128 ASCII letters, digits or underscores. The ranges are spelled out so that the
// answer does not depend on the locale, as isalnum would.
bool RpcWire::IsMethodName(std::string_view name)
{
    if (name.empty() || name.size() > 128)
        return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

std::string RpcWire::EncodeRequest(const std::vector<Variant>& args)
{
    std::string out = "{";
    appendArgs(out, args);
    out += '}';
    return out;
}

std::vector<Variant> RpcWire::DecodeRequest(std::string_view body)
{
    std::vector<Variant> args;
    bool found = false;
    readMessage(body, RpcStatus::BadRequest, kRequest, [&](const std::string& key, JsonReader& r) {
        // For any other key the && stops before readArgs, and the false makes readMessage skip the
        // value.
        return key == "args" && readArgs(r, args, found);
    });
    // The flag tells a missing list from an empty one, which is a valid request without arguments.
    if (!found)
        throw ERpcError(RpcStatus::BadRequest, std::string(kRequest) + ": falta la lista \"args\"");
    return args;
}

std::string RpcWire::EncodeReply(const Variant& result, const std::vector<Variant>& args, const std::string& token)
{
    std::string out;
    EncodeReply(out, result, args, token);
    return out;
}

void RpcWire::EncodeReply(std::string& out, const Variant& result, const std::vector<Variant>& args,
                          const std::string& token)
{
    // Assigns instead of appending: whatever the caller's buffer held is discarded.
    out = "{\"result\":";
    VariantJson::Append(out, result);
    out += ',';
    appendArgs(out, args);
    // Without a token the key is left out, and DecodeReply then leaves its token empty, which
    // KeepSessionToken takes as no change.
    if (!token.empty()) {
        out += ",\"token\":";
        JsonWriter::AppendString(out, token);
    }
    out += '}';
}

RpcWire::Reply RpcWire::DecodeReply(std::string_view body, std::string* scratch)
{
    Reply reply;
    bool hasArgs = false, hasResult = false;
    // A reply that cannot be read is reported as NoAnswer, whatever the method did on the server.
    readMessage(body, RpcStatus::NoAnswer, kReply, [&](const std::string& key, JsonReader& r) {
        if (key == "args")
            return readArgs(r, reply.args, hasArgs);
        if (key == "result") {
            reply.result = VariantJson::Read(r);
            hasResult = true;
            return true;
        }
        if (key == "token") {
            if (r.Peek() != '"')
                throw plat::EConvertError("\"token\" debe ser un texto");
            reply.token = r.ReadString();
            return true;
        }
        return false;
    }, scratch);
    if (!hasArgs)
        throw ERpcError(RpcStatus::NoAnswer, std::string(kReply) + ": falta la lista \"args\"");
    // A method with nothing to return must still send "result"; its absence is an error, not an
    // Empty value.
    if (!hasResult)
        throw ERpcError(RpcStatus::NoAnswer, std::string(kReply) + ": falta \"result\"");
    return reply;
}

std::string RpcWire::EncodeFault(const RpcFault& fault)
{
    std::string out = "{\"error\":";
    // Cleaned here as well, because a fault need not come from FromCurrentException. Text that is
    // already well formed passes through unchanged.
    JsonWriter::AppendString(out, RpcFault::WellFormed(fault.message));
    out += ",\"kind\":";
    JsonWriter::AppendString(out, RpcFault::WellFormed(fault.kind));
    out += '}';
    return out;
}

RpcFault RpcWire::DecodeFault(int status, std::string_view body)
{
    RpcFault fault;
    fault.status = status;
    fault.kind = "ERpcError";
    fault.message = "El servidor de aplicaciones respondió con el estado HTTP " + std::to_string(status);
    // Parsing fills a copy, so a body that breaks off after "error" cannot leave a half-read
    // fault: the untouched original is returned.
    RpcFault read = fault;
    try {
        readMessage(body, status, "", [&](const std::string& key, JsonReader& r) {
            // A value that is not a string is skipped rather than refused, so the default for that
            // key stays.
            if ((key != "error" && key != "kind") || r.Peek() != '"')
                return false;
            (key == "error" ? read.message : read.kind) = r.ReadString();
            return true;
        });
    } catch (const ERpcError&) {
        return fault;  // not ours (a proxy's page, say): the status alone tells the caller
    }
    // Covers "error":"" only; a missing key already kept the default text.
    if (read.message.empty())
        read.message = fault.message;  // an empty error would say nothing to the user
    return read;
}

}  // namespace data
