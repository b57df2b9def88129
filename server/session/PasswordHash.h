#pragma once
// Users' passwords are kept only as Argon2id hashes in the text form of
// libsodium's crypto_pwhash_str (algorithm, limits and salt inside), with
// the interactive limits. Raises plat::Exception when libsodium cannot
// start or runs out of memory.

#include <string>
#include <string_view>

namespace server {

std::string HashPassword(std::string_view password);
// False for a wrong password and for a text that is no such hash.
bool VerifyPassword(const std::string& hash, std::string_view password);
// A password of `length` letters and digits from the system's random source.
std::string RandomPassword(std::size_t length = 20);

}  // namespace server
