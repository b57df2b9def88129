/*
 * Turns a mailbox password into printable text and back: the prefix, then the base64 of nonce,
 * authentication tag and ciphertext. Both directions derive the key alike: MasterKey reads the key
 * file, creating it when missing, and UserKey hashes the user code with it. The file is read again
 * on each call that needs a key. Replacing it, or changing how the user code is normalized, makes
 * the values already stored impossible to open.
 */
#include "server/session/MailboxSecret.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <vector>

namespace server {

namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;
// Marks the stored format; decryption refuses any text that does not start with it.
const char* const kPrefix = "sb1:";

[[noreturn]] void Fail(const std::string& message) { throw plat::Exception(message); }

// True only when the file holds exactly `size` bytes: the loop takes short reads, and the extra
// read must find the end. A key file with a trailing newline is therefore refused.
bool ReadAll(int fd, unsigned char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    unsigned char extra = 0;
    return ::read(fd, &extra, 1) == 0;
}

// Takes short writes in turn, and counts a failed fsync as a failure, so that no password is
// encrypted with a key that may not have reached the disk.
bool WriteAll(int fd, const unsigned char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0;
}

// Made with O_EXCL, so two servers starting at once agree on one key.
void CreateKeyFile(const std::string& path)
{
    Key key{};
    randombytes_buf(key.data(), key.size());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        sodium_memzero(key.data(), key.size());
        // Another process made the file first: this key is dropped, and MasterKey goes on to read
        // the other's.
        if (errno == EEXIST)
            return;
        Fail("No fue posible crear el archivo de la clave del buzón: " + path);
    }
    const bool ok = WriteAll(fd, key.data(), key.size());
    sodium_memzero(key.data(), key.size());
    ::close(fd);
    // A partial file left behind would be found by each later call and refused by ReadAll, so it
    // is removed to let the next call try again.
    if (!ok) {
        ::unlink(path.c_str());
        Fail("No fue posible escribir el archivo de la clave del buzón: " + path);
    }
}

Key MasterKey(const ServerSettings& settings)
{
    // May run on every call: once the library is started, sodium_init answers 1, and only a
    // negative value is a failure.
    if (sodium_init() < 0)
        Fail("No fue posible iniciar la biblioteca criptográfica");
    const std::string& path = settings.mailboxKeyFile;
    if (plat::Trim(path).empty())
        Fail("No se ha configurado el archivo de la clave del buzón");
    // Keeps a second thread of this process from finding the file while the first is still writing
    // it; O_EXCL settles the matter between processes.
    static std::mutex creating;
    {
        std::lock_guard lock(creating);
        struct stat info {};
        // Any failure of stat leads to an attempt to create; O_EXCL keeps that from overwriting a
        // file that does exist.
        if (::stat(path.c_str(), &info) != 0)
            CreateKeyFile(path);
    }
    // The key is read from the file even just after its creation, so what is used is what was
    // stored.
    Key key{};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail("No fue posible leer el archivo de la clave del buzón: " + path);
    const bool ok = ReadAll(fd, key.data(), key.size());
    ::close(fd);
    if (!ok) {
        sodium_memzero(key.data(), key.size());
        Fail("El archivo de la clave del buzón no tiene una clave válida: " + path);
    }
    return key;
}

// The user's own key: a keyed hash of the trimmed, upper-cased user code.
Key UserKey(const ServerSettings& settings, const std::string& userCode)
{
    Key master = MasterKey(settings);
    // " ana" and "ANA" must give the same key, since the code may arrive typed either way.
    const std::string user = plat::UpperCase(plat::Trim(userCode));
    Key key{};
    crypto_generichash(key.data(), key.size(), reinterpret_cast<const unsigned char*>(user.data()), user.size(),
                       master.data(), master.size());
    sodium_memzero(master.data(), master.size());
    return key;
}

std::string ToBase64(const std::vector<unsigned char>& bytes)
{
    // The encoded length includes a terminating zero, which is dropped below: 3 bytes take 5
    // characters here and leave 4.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();
    return text;
}

bool FromBase64(const std::string& text, std::vector<unsigned char>& bytes)
{
    // Decoded bytes are never more than the characters of their base64, so this size is enough
    // until the real count is known. No characters are skipped: a space or line break makes the
    // text invalid.
    bytes.assign(text.size(), 0);
    std::size_t size = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    bytes.resize(size);
    return true;
}

}  // namespace

std::string EncryptMailboxPassword(const ServerSettings& settings, const std::string& userCode,
                                   const std::string& password)
{
    if (password.empty())
        return "";
    Key key = UserKey(settings, userCode);
    // An 8-character password takes 24 + 16 + 8 = 48 bytes, which are 64 characters of base64 and
    // 68 with the prefix.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + password.size());
    // A new nonce each time makes the same password encrypt to a different text; it travels at the
    // front because opening the box needs it.
    randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(password.data()), password.size(), box.data(),
                          key.data());
    sodium_memzero(key.data(), key.size());
    return kPrefix + ToBase64(box);
}

std::string DecryptMailboxPassword(const ServerSettings& settings, const SessionData& session,
                                   const std::string& ownerUser, const std::string& stored)
{
    // Checked before anything else, so another user's session is refused even when no password is
    // stored. The second test stops a session without a user from matching an empty owner.
    if (plat::UpperCase(plat::Trim(session.userCode)) != plat::UpperCase(plat::Trim(ownerUser)) ||
        session.userCode.empty())
        Fail("La clave del buzón solo la puede leer su propio usuario");
    if (stored.empty())
        return "";
    std::vector<unsigned char> box;
    const std::string prefix = kPrefix;
    // The order matters: the prefix is cut only once it is known to be there, and the size test
    // keeps the subtraction below from wrapping round. A box of exactly 40 bytes holds an empty
    // password.
    if (stored.rfind(prefix, 0) != 0 || !FromBase64(stored.substr(prefix.size()), box) ||
        box.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        Fail("La clave del buzón guardada no es válida");
    Key key = UserKey(settings, ownerUser);
    std::string password(box.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // The tag is verified before anything is decrypted, so an altered text, another user's value
    // or a different key file fails here.
    const int opened =
        crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(password.data()),
                                   box.data() + crypto_secretbox_NONCEBYTES, box.size() - crypto_secretbox_NONCEBYTES,
                                   box.data(), key.data());
    sodium_memzero(key.data(), key.size());
    if (opened != 0)
        Fail("La clave del buzón guardada no es válida");
    return password;
}

}  // namespace server
