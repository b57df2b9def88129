// The texts a host hands to the load entry point (UTF-16 there, UTF-8
// here): the session values they fill, the parameter words, "version;date"
// and the server's computer name. Nothing the host passes may crash the
// module or raise anything but our Spanish error.

#include "FuzzInput.h"

#include "data/ConnectionTarget.h"
#include "lib/VariablesSesion.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/WideString.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A text of the host's: its bytes as UTF-16 units (lone surrogates and all);
// wide texts come with their length in units in front.
std::string fromHost(std::string_view bytes)
{
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                         static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    const plat::UniqueBStr text(plat::SysAllocStringLen(units.data(), static_cast<uint32_t>(units.size())));
    return plat::BStrToUtf8(text.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool wide = in.Byte() % 2 == 1;
    const int port = in.Raw<int32_t>();
    std::string texts[8];
    for (std::string& t : texts)
        t = wide ? fromHost(in.Bytes(2 * std::size_t{in.Byte()})) : std::string(in.Text());

    lib::VariablesSesion s;
    s.Cargar({texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6], texts[7]});
    if (s.gLstParametros) {
        for (const std::string& word : *s.gLstParametros)
            if (plat::AnsiUpperCase(word).starts_with("AND"))
                std::abort();
        s.ExisteParametro(texts[3]);
    }
    lib::SepararVersionFecha(texts[7]);

    data::ConnectionTarget target;
    target.computerName = texts[2];
    target.port = port;
    try {
        target.InProcess();
        target.BaseUrl();
    } catch (const plat::EConvertError&) {
    }
    return 0;
}
