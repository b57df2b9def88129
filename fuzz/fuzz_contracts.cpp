// The contracts both sides of the wire share, fed any typed value: the
// login request and the file-report request as the server reads them, the
// login answer as the module reads it. Each reads or raises our Spanish
// error; a request read is written and reads again, and an answer read
// writes the same array after a second trip.

#include "FuzzInput.h"

#include "data/LoginAnswer.h"
#include "data/LoginRequest.h"
#include "data/ReportFileRequest.h"
#include "data/VariantJson.h"
#include "platform/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::vector<plat::Variant>& elementsOf(const plat::Variant& v)
{
    static const std::vector<plat::Variant> none;
    return v.IsArray() ? v.Elements() : none;
}

void loginRequest(const plat::Variant& v)
{
    data::LoginRequest r;
    try {
        r = data::LoginRequest::FromArray(elementsOf(v));
    } catch (const plat::Exception&) {
        return;
    }
    const plat::Variant once = r.ToArray();
    if (!data::LoginRequest::FromArray(once.Elements()).ToArray().Identical(once))
        std::abort();
}

void reportFileRequest(const plat::Variant& v)
{
    data::ReportFileRequest r;
    try {
        r = data::ReportFileRequest::FromArray(elementsOf(v));
    } catch (const plat::Exception&) {
        return;
    }
    // An employee code past 2^53 may round on its way as floating point;
    // what comes back must still read, or be refused in Spanish.
    try {
        data::ReportFileRequest::FromArray(r.ToArray().Elements());
    } catch (const plat::Exception&) {
    }
}

void loginAnswer(const plat::Variant& v)
{
    data::LoginAnswer a;
    try {
        a = data::LoginAnswer::Read(v);
    } catch (const plat::Exception&) {
        return;
    }
    const plat::Variant once = a.Write();
    if (!data::LoginAnswer::Read(once).Write().Identical(once))
        std::abort();
    (void)a.Names();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t kind = in.Byte();
    const std::string body(in.Rest());  // a copy: reads past it are caught
    plat::Variant v;
    try {
        v = data::VariantJson::Parse(body);
    } catch (const plat::Exception&) {
        return 0;
    }
    switch (kind % 3) {
    case 0:
        loginRequest(v);
        break;
    case 1:
        reportFileRequest(v);
        break;
    default:
        loginAnswer(v);
    }
    return 0;
}
