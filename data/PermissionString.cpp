/*
 * Builds and reads the permission string. A reader first takes the letter's place from
 * TypePosition and hands it to ProgramAllowed, which applies TypeOpensProgram to what it finds
 * there.
 */
#include "data/PermissionString.h"

#include "platform/Exception.h"

namespace data {

namespace {

// In "12C0000S" the letter is at 2, so the flag is at 2 + 5 = 7.
constexpr std::size_t kProgramFlagOffset = 5;

}  // namespace

std::string PermissionString::Compose(int32_t company, char userType, bool programAllowed)
{
    return std::to_string(company) + userType + "0000" + (programAllowed ? "S" : "N");
}

std::size_t PermissionString::TypePosition(const std::string& permissions)
{
    // The order of this list decides, not the order in the text: "1A0C" gives 3, the C.
    for (const char letter : {'C', 'D', 'A'}) {
        const std::size_t p = permissions.find(letter);
        if (p != std::string::npos)
            return p;
    }
    throw plat::Exception("Tipo de Usuario Invalido");
}

bool PermissionString::ProgramAllowed(const std::string& permissions, std::size_t position)
{
    // Also keeps the addition below from wrapping for a huge position such as npos.
    if (position >= permissions.size())
        return false;
    const std::size_t flag = position + kProgramFlagOffset;
    return TypeOpensProgram(permissions[position], flag < permissions.size() && permissions[flag] == 'S');
}

bool PermissionString::TypeOpensProgram(char userType, bool granted)
{
    return userType == 'D' || userType == 'A' || (userType == 'C' && granted);
}

}  // namespace data
