// The transport's JSON as the server reads requests and the module reads
// replies and faults: any body is read or refused with our Spanish error,
// a fault always gives a message, and whatever is read is written again
// and reads back to the same text.

#include "FuzzInput.h"

#include "data/RpcWire.h"
#include "data/VariantJson.h"
#include "platform/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void request(std::string_view body)
{
    std::vector<plat::Variant> args;
    try {
        args = data::RpcWire::DecodeRequest(body);
    } catch (const plat::Exception&) {
        return;
    }
    const std::string once = data::RpcWire::EncodeRequest(args);
    if (data::RpcWire::EncodeRequest(data::RpcWire::DecodeRequest(once)) != once)
        std::abort();
}

void reply(std::string_view body)
{
    data::RpcWire::Reply r;
    std::string scratch;
    try {
        r = data::RpcWire::DecodeReply(body, &scratch);
    } catch (const plat::Exception&) {
        return;
    }
    const std::string once = data::RpcWire::EncodeReply(r.result, r.args, r.token);
    const data::RpcWire::Reply again = data::RpcWire::DecodeReply(once);
    if (data::RpcWire::EncodeReply(again.result, again.args, again.token) != once)
        std::abort();
}

void value(std::string_view text)
{
    plat::Variant v;
    try {
        v = data::VariantJson::Parse(text);
    } catch (const plat::Exception&) {
        return;
    }
    const std::string once = data::VariantJson::Encode(v);
    if (data::VariantJson::Encode(data::VariantJson::Parse(once)) != once)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t kind = in.Byte();
    const std::string body(in.Rest());  // a copy: reads past it are caught
    switch (kind % 4) {
    case 0:
        request(body);
        break;
    case 1:
        reply(body);
        break;
    case 2:
        value(body);
        break;
    default:
        if (data::RpcWire::DecodeFault(400 + kind, body).message.empty())
            std::abort();
    }
    return 0;
}
