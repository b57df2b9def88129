/*
 * Hashes, checks and generates passwords with libsodium, which each of the three functions starts
 * first. Every hash gets a new salt, so two hashes of one password differ and only VerifyPassword
 * can compare them.
 */
#include "server/session/PasswordHash.h"

#include "platform/Exception.h"

#include <sodium.h>

namespace server {

namespace {

void startSodium()
{
    if (sodium_init() < 0)
        throw plat::Exception("No se pudo iniciar la biblioteca criptográfica");
}

}  // namespace

std::string HashPassword(std::string_view password)
{
    startSodium();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw plat::Exception("No hay memoria suficiente para calcular el resumen de la clave");
    return hash;
}

bool VerifyPassword(const std::string& hash, std::string_view password)
{
    startSodium();
    // The limits and salt come from the hash itself, so hashes made under other limits still
    // verify.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string RandomPassword(std::size_t length)
{
    startSodium();
    // 62 symbols; rejecting bytes of 248 and above keeps every symbol equally likely.
    static constexpr char symbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string password;
    while (password.size() < length) {
        unsigned char byte = 0;
        randombytes_buf(&byte, 1);
        // 248 is 4 x 62: byte 247 gives the last symbol, while 248 to 255 would favour the first
        // eight, so they are drawn again.
        if (byte < 248)
            password.push_back(symbols[byte % 62]);
    }
    return password;
}

}  // namespace server
