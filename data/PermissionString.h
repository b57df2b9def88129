#pragma once
// The permission string of the login answer: the company code, the user
// type letter (C consultant, D designer, A auditor), four reserved digits
// and, fifth after the letter, "S" or "N": whether the user may run the
// program in that company. The server writes it; the module and the batch
// commands read it with the same rule.

#include <cstddef>
#include <cstdint>
#include <string>

namespace data {

class PermissionString {
public:
    // "12C0000S" for company 12, type C, program allowed.
    static std::string Compose(int32_t company, char userType, bool programAllowed);

    // Position of the user-type letter: the first C, else the first D, else
    // the first A; raises plat::Exception "Tipo de Usuario Invalido"
    // without one.
    static std::size_t TypePosition(const std::string& permissions);

    // Whether the letter at `position` opens the program: D and A always, C
    // when the character five places after it is "S". A position past the
    // end grants nothing.
    static bool ProgramAllowed(const std::string& permissions, std::size_t position);

    // The same rule on its parts: whether a user of type `userType` runs the
    // program, `granted` being the program's own grant (GN_USPRO).
    static bool TypeOpensProgram(char userType, bool granted);
};

}  // namespace data
