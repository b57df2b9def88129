/*
 * Holds an INI file in memory as sections of raw lines, with the parsed key and value beside each
 * text, so comments and unknown lines are written back as they were read. Reads and changes go
 * through refresh, which compares the file's stamp with the last one seen and reloads on a
 * difference. Changes edit the lines and then call save, which writes the whole text to a
 * temporary file and renames it over the old one. The first section holds the lines before any
 * header and is skipped by lookups.
 */
#include "platform/TIniFile.h"

#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/StrUtils.h"
#include "platform/SystemError.h"
#include "platform/WriteAll.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace plat {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool isQuoted(std::string_view v)
{
    // The size test keeps a lone quote from counting as both its own opening and closing mark.
    return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

std::string unquote(std::string_view v)
{
    return std::string(isQuoted(v) ? v.substr(1, v.size() - 2) : v);
}

// Quotes a value that reading would otherwise change (outer blanks, quotes).
std::string quoteIfNeeded(std::string_view v)
{
    // Reading trims a value and then removes one pair of quotes, so a value with outer blanks must
    // be wrapped to come back whole, and 'x' is stored as "'x'" to keep its own marks. The casts
    // keep UTF-8 bytes above 127 from being negative and passing for blanks.
    const bool outerBlank = !v.empty() && (static_cast<unsigned char>(v.front()) <= ' ' ||
                                           static_cast<unsigned char>(v.back()) <= ' ');
    if (outerBlank || isQuoted(v))
        return "\"" + std::string(v) + "\"";
    return std::string(v);
}

bool hasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

[[noreturn]] void ioError(const char* action, const std::string& path, int err)
{
    throw EInOutError(std::string("No se pudo ") + action + " el archivo '" + path + "': " + SystemErrorText(err));
}

std::string readWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        ioError("leer", path, errno);
    std::string data;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal can interrupt the read before data arrives, which is no failure of the
            // file, so the read is repeated.
            if (errno == EINTR)
                continue;
            // Saved first because close may overwrite errno.
            const int err = errno;
            ::close(fd);
            ioError("leer", path, err);
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}


}  // namespace

TIniFile::TIniFile(std::string fileName, IniFileAccess access) : fileName_(std::move(fileName)), access_(access) {}

// ---- reading ---------------------------------------------------------------

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    refresh();
    Section* s = findSection(section);
    const Line* line = s ? findKey(*s, key) : nullptr;
    return line ? line->value : std::string(defaultValue);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const
{
    // A missing key yields empty text, which fails the conversion below and so leads to the
    // default. "0x1F" is rewritten as "$1F" before converting, while a bare "0x" is left as it is
    // and is no integer.
    std::string text = Trim(ReadString(section, key, ""));
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = "$" + text.substr(2);
    int32_t value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    // The default travels as 1 or 0, so it comes back unchanged for a missing key; a stored 2 or
    // -1 reads as true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

long double TIniFile::ReadFloat(std::string_view section, std::string_view key, long double defaultValue) const
{
    long double value = 0;
    return TryStrToFloat(ReadString(section, key, ""), value) ? value : defaultValue;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : ReadSectionValues(section))
        keys.push_back(key);
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const
{
    refresh();
    std::vector<std::string> names;
    for (const Section& s : sections_) {
        // A header repeated in the file is listed once, with the spelling of its first appearance.
        const bool seen = std::any_of(names.begin(), names.end(),
                                      [&](const std::string& n) { return AnsiSameText(n, s.name); });
        if (s.hasHeader && !seen)
            names.push_back(s.name);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(std::string_view section) const
{
    refresh();
    std::vector<std::pair<std::string, std::string>> values;
    if (Section* s = findSection(section))
        for (const Line& line : s->lines)
            if (!line.key.empty() && findKey(*s, line.key) == &line)  // a repeated key reads as its first
                values.emplace_back(line.key, line.value);
    return values;
}

bool TIniFile::SectionExists(std::string_view section) const
{
    refresh();
    return findSection(section) != nullptr;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const
{
    refresh();
    Section* s = findSection(section);
    return s && findKey(*s, key);
}

// ---- writing ---------------------------------------------------------------

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // Both checks come before any change, so a rejected name or value leaves memory and file as
    // they were.
    checkSection(section);
    checkKey(key, value);
    refresh();
    Section& s = sectionForWrite(section);
    if (Line* existing = findKey(s, key)) {
        // Keeps the key's spelling as the file has it.
        existing->text = existing->key + "=" + quoteIfNeeded(value);
        existing->value = std::string(value);
    } else {
        // After the section's last non-blank line, so blank separators stay at its end.
        auto lastUsed = std::find_if(s.lines.rbegin(), s.lines.rend(),
                                     [](const Line& l) { return !Trim(l.text).empty(); });
        // base() is the position just after the line found: for the lines "a=1" and "" it is index
        // 1, so the new key goes before the blank. With no used line it is the start, directly
        // under the header.
        s.lines.insert(lastUsed.base(), Line{Trim(key) + "=" + quoteIfNeeded(value), Trim(key), std::string(value)});
    }
    save();
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key)
{
    refresh();
    Section* s = findSection(section);
    // Returning here avoids a rewrite when there is nothing to delete, and a missing file is not
    // created.
    if (!s || !findKey(*s, key))
        return;
    const std::string name = Trim(key);
    // Removes the repeats too, since deleting just the first would let the next one show through
    // as the key's value.
    std::erase_if(s->lines, [&](const Line& l) { return !l.key.empty() && AnsiSameText(l.key, name); });
    save();
}

void TIniFile::EraseSection(std::string_view section)
{
    refresh();
    if (!findSection(section))
        return;
    const std::string name = Trim(section);
    // The hasHeader test spares the lines before the first header, whose section also has an empty
    // name.
    std::erase_if(sections_, [&](const Section& s) { return s.hasHeader && AnsiSameText(s.name, name); });
    save();
}

void TIniFile::CreateSection(std::string_view section)
{
    checkSection(section);
    refresh();
    if (findSection(section))
        return;
    sectionForWrite(section);
    save();
}

void TIniFile::UpdateFile()
{
    // Picks up changes made by others first; saving straight away would write old memory over
    // them.
    refresh();
    save();
}

// ---- file contents ---------------------------------------------------------

TIniFile::FileStamp TIniFile::stampOf() const
{
    struct stat st {};
    if (::stat(fileName_.c_str(), &st) != 0) {
        // A missing file gives a stamp that load treats as empty text. Other errors raise, or an
        // unreachable file would pass for empty and be replaced by the next write.
        if (errno == ENOENT)
            return {};
        ioError("leer", fileName_, errno);
    }
    // stat succeeds on a directory, so it is turned away here.
    if (S_ISDIR(st.st_mode))
        ioError("leer", fileName_, EISDIR);
    // Device and inode are included because a file renamed over this one may have the same size
    // and time. The time is one count of nanoseconds: 2 s and 5 ns give 2000000005.
    return {true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void TIniFile::refresh() const
{
    // The stamp is taken before the contents are read. If the file changes in between, the older
    // stamp is kept and the next refresh loads again; the opposite order could hide that change.
    const FileStamp now = stampOf();
    if (!loaded_ || !(now == stamp_))
        load(now);
}

void TIniFile::load(const FileStamp& stamp) const
{
    std::string data = stamp.exists ? readWholeFile(fileName_) : std::string();
    hasBom_ = data.starts_with(kBom);
    std::string_view text(data);
    if (hasBom_)
        text.remove_prefix(kBom.size());
    crlf_ = false;

    // Starts with the headerless section, so lines before any header have a place and back() below
    // is valid.
    sections_.assign(1, Section{"", false, "", {}});
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // The last line may have no line end, in which case the rest is consumed; otherwise the
        // end itself is skipped too.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (raw.ends_with('\r')) {
            raw.remove_suffix(1);
            crlf_ = crlf_ || first;  // the first line decides how written lines end
        }
        first = false;

        const std::string trimmed = Trim(raw);
        if (trimmed.starts_with('[')) {
            const std::size_t close = trimmed.find(']');
            // For "[ABC]" close is 4, so 3 characters are taken from position 1. Without a closing
            // bracket the rest of the line is the name. The raw line is kept for writing, so text
            // after the bracket survives.
            sections_.push_back(Section{Trim(trimmed.substr(1, close == std::string::npos ? close : close - 1)), true,
                                        std::string(raw), {}});
            continue;
        }
        Line line{std::string(raw), "", ""};
        const std::size_t eq = trimmed.find('=');
        // Lines such as "=x", comments and anything before the first header stay plain text with
        // an empty key. The first "=" divides the line, so "a=b=c" gives key "a" and value "b=c".
        if (!trimmed.starts_with(';') && eq != std::string::npos && eq > 0 && sections_.size() > 1) {
            line.key = Trim(trimmed.substr(0, eq));
            line.value = unquote(Trim(trimmed.substr(eq + 1)));
        }
        sections_.back().lines.push_back(std::move(line));
    }
    stamp_ = stamp;
    loaded_ = true;
}

std::string TIniFile::serialise() const
{
    // One ending serves the whole file, so mixed endings become uniform on writing, and a last
    // line read without an ending gains one.
    const std::string_view eol = crlf_ ? "\r\n" : "\n";
    std::string out(hasBom_ ? kBom : "");
    for (const Section& s : sections_) {
        if (s.hasHeader)
            out.append(s.headerText).append(eol);
        for (const Line& line : s.lines)
            out.append(line.text).append(eol);
    }
    return out;
}

void TIniFile::save()
{
    // A failed write leaves the memory ahead of the file: read it again next time.
    loaded_ = false;
    // Placed beside the target because rename works only within one file system. mkostemp replaces
    // the X's in this string, which then holds the real name.
    std::string temp = fileName_ + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        ioError("escribir", fileName_, errno);

    // Shared access copies the permission bits of the existing file, since the rename would
    // otherwise replace them with those of the temporary one. Owner-only access narrows a file
    // that had a wider mode.
    mode_t mode = 0600;
    if (access_ == IniFileAccess::Shared) {
        struct stat st {};
        mode = ::stat(fileName_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    }
    const std::string data = serialise();
    // Stops at the first failure so that errno belongs to it. fsync comes before the rename so
    // that the new data reaches the disk before it takes the file's name.
    bool ok = ::fchmod(fd, mode) == 0 && plat::WriteAll(fd, data) && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    // close can report a late write error; it counts only when nothing failed earlier, which keeps
    // the first cause for the message.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), fileName_.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        ioError("escribir", fileName_, err);
    }
    // The renamed file has its own inode and time, so the stamp is taken again; with the old one
    // the next refresh would reload for nothing.
    stamp_ = stampOf();
    loaded_ = true;
}

// ---- names -----------------------------------------------------------------

TIniFile::Section* TIniFile::findSection(std::string_view name) const
{
    const std::string wanted = Trim(name);
    // When headers repeat, the first in file order is used, so keys under a later one are not seen
    // by lookups.
    for (Section& s : sections_)
        if (s.hasHeader && AnsiSameText(s.name, wanted))
            return &s;
    return nullptr;
}

TIniFile::Section& TIniFile::sectionForWrite(std::string_view name)
{
    if (Section* s = findSection(name))
        return *s;
    const std::string trimmed = Trim(name);
    // Adding a section may move the others, so section pointers obtained earlier must not be used
    // afterwards.
    return sections_.emplace_back(Section{trimmed, true, "[" + trimmed + "]", {}});
}

TIniFile::Line* TIniFile::findKey(Section& section, std::string_view key)
{
    const std::string wanted = Trim(key);
    for (Line& line : section.lines)
        if (!line.key.empty() && AnsiSameText(line.key, wanted))
            return &line;
    return nullptr;
}

void TIniFile::checkSection(std::string_view section) const
{
    const std::string s = Trim(section);
    // A "]" would end the name early on reading: "A]B" would come back as "A".
    if (hasLineBreak(s) || s.find(']') != std::string::npos)
        throw EInOutError("Nombre de sección inválido para el archivo '" + fileName_ + "': '" + s + "'");
}

void TIniFile::checkKey(std::string_view key, std::string_view value) const
{
    const std::string k = Trim(key);
    // These names would read back as something else: a leading ";" makes a comment, a leading "["
    // a header, and key "a=b" with value 1 would become key "a" with value "b=1".
    if (k.empty() || hasLineBreak(k) || k.find('=') != std::string::npos || k.starts_with(';') || k.starts_with('['))
        throw EInOutError("Nombre de clave inválido para el archivo '" + fileName_ + "': '" + k + "'");
    if (hasLineBreak(value))
        throw EInOutError("El valor de la clave '" + k + "' no puede contener saltos de línea");
}

}  // namespace plat
