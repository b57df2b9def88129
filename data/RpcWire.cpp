#include "data/RpcWire.h"

#include "data/ERpcError.h"
#include "data/VariantJson.h"
#include "platform/Exception.h"

#include <nlohmann/json.hpp>

namespace data {

using nlohmann::json;
using plat::Variant;

namespace {

json parseObject(std::string_view body, int status, const char* what)
{
    json j;
    try {
        j = json::parse(body);
    } catch (const json::parse_error& e) {
        throw ERpcError(status, std::string(what) + ": JSON inválido cerca de la posición " + std::to_string(e.byte));
    } catch (const json::exception&) {
        throw ERpcError(status, std::string(what) + ": JSON inválido, número fuera de rango");
    }
    if (!j.is_object())
        throw ERpcError(status, std::string(what) + ": se esperaba un objeto JSON");
    return j;
}

std::vector<Variant> decodeArgs(const json& message, int status, const char* what)
{
    const auto it = message.find("args");
    if (it == message.end() || !it->is_array())
        throw ERpcError(status, std::string(what) + ": falta la lista \"args\"");
    std::vector<Variant> args;
    args.reserve(it->size());
    try {
        for (const json& arg : *it)
            args.push_back(VariantJson::Decode(arg));
    } catch (const plat::EConvertError& e) {
        throw ERpcError(status, std::string(what) + ": " + e.what());
    }
    return args;
}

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

constexpr const char* kRequest = "Petición inválida";
constexpr const char* kReply = "Respuesta inválida del servidor de aplicaciones";

}  // namespace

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
    return decodeArgs(parseObject(body, RpcStatus::BadRequest, kRequest), RpcStatus::BadRequest, kRequest);
}

std::string RpcWire::EncodeReply(const Variant& result, const std::vector<Variant>& args, const std::string& token)
{
    std::string out = "{\"result\":";
    VariantJson::Append(out, result);
    out += ',';
    appendArgs(out, args);
    if (!token.empty()) {
        out += ",\"token\":";
        VariantJson::AppendString(out, token);
    }
    out += '}';
    return out;
}

RpcWire::Reply RpcWire::DecodeReply(std::string_view body)
{
    const json message = parseObject(body, RpcStatus::NoAnswer, kReply);
    Reply reply;
    reply.args = decodeArgs(message, RpcStatus::NoAnswer, kReply);
    const auto result = message.find("result");
    if (result == message.end())
        throw ERpcError(RpcStatus::NoAnswer, std::string(kReply) + ": falta \"result\"");
    try {
        reply.result = VariantJson::Decode(*result);
    } catch (const plat::EConvertError& e) {
        throw ERpcError(RpcStatus::NoAnswer, std::string(kReply) + ": " + e.what());
    }
    const auto token = message.find("token");
    if (token != message.end()) {
        if (!token->is_string())
            throw ERpcError(RpcStatus::NoAnswer, std::string(kReply) + ": \"token\" debe ser un texto");
        reply.token = token->get<std::string>();
    }
    return reply;
}

std::string RpcWire::EncodeFault(const RpcFault& fault)
{
    std::string out = "{\"error\":";
    VariantJson::AppendString(out, RpcFault::WellFormed(fault.message));
    out += ",\"kind\":";
    VariantJson::AppendString(out, RpcFault::WellFormed(fault.kind));
    out += '}';
    return out;
}

RpcFault RpcWire::DecodeFault(int status, std::string_view body)
{
    RpcFault fault;
    fault.status = status;
    fault.kind = "ERpcError";
    fault.message = "El servidor de aplicaciones respondió con el estado HTTP " + std::to_string(status);
    try {
        const json message = json::parse(body);
        if (!message.is_object())
            return fault;
        if (const auto error = message.find("error"); error != message.end() && error->is_string())
            fault.message = error->get<std::string>();
        if (const auto kind = message.find("kind"); kind != message.end() && kind->is_string())
            fault.kind = kind->get<std::string>();
    } catch (const json::exception&) {
        // Not ours (a proxy's page, say): the status alone tells the caller.
    }
    return fault;
}

}  // namespace data
