#pragma once
// INI files the way the platform reads and writes them: "[SECTION]" lines,
// "key=value" lines, ";" comments. Section and key names ignore case and
// surrounding blanks; values lose their surrounding blanks and one pair of
// enclosing quotes. Lines that are neither are kept and ignored.
//
// Every write goes to the file at once (read, change, write through a
// temporary file renamed over the old one), and reads pick up changes other
// objects or processes made in the meantime, so two objects on one file
// never undo each other's writes. A missing file reads as empty; a file
// that cannot be read or written raises EInOutError naming the path.
// Comments, unknown lines and the order of sections and keys survive writes.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

enum class IniFileAccess {
    Shared,     // new files 0644, existing files keep their mode
    OwnerOnly,  // always 0600 (settings that hold secrets)
};

class TIniFile {
public:
    explicit TIniFile(std::string fileName, IniFileAccess access = IniFileAccess::Shared);

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // Decimal or hexadecimal ("0x1F", "$1F"); the default when missing or not an integer.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    // An integer other than 0 is true; the default when missing or not an integer.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    // With the session's decimal mark; the default when missing or not a number.
    long double ReadFloat(std::string_view section, std::string_view key, long double defaultValue) const;

    // Raise EInOutError for a name the file could not read back (empty key,
    // "=" in a key, "]" in a section, line breaks anywhere).
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"

    std::vector<std::string> ReadSection(std::string_view section) const;  // key names, file order
    std::vector<std::string> ReadSections() const;                         // section names, file order
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);
    // Adds "[SECTION]" without keys when missing (registry keys may be empty).
    void CreateSection(std::string_view section);

    // Writes the current contents again (creating the file when missing).
    void UpdateFile();

private:
    struct Line {
        std::string text;  // as read or written, without the line end
        std::string key;   // empty: not a key line
        std::string value;
    };
    struct Section {
        std::string name;
        bool hasHeader = true;  // false only for the lines before the first section
        std::string headerText;
        std::vector<Line> lines;
    };
    struct FileStamp {
        bool exists = false;
        uint64_t device = 0, inode = 0, size = 0;
        int64_t modifiedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };

    void refresh() const;
    void load(const FileStamp& stamp) const;
    void save();
    std::string serialise() const;
    FileStamp stampOf() const;

    Section* findSection(std::string_view name) const;
    Section& sectionForWrite(std::string_view name);
    static Line* findKey(Section& section, std::string_view key);
    void checkSection(std::string_view section) const;
    void checkKey(std::string_view key, std::string_view value) const;

    std::string fileName_;
    IniFileAccess access_;
    // The file's contents as last read or written; reloaded when the file changes.
    mutable std::vector<Section> sections_;
    mutable FileStamp stamp_;
    mutable bool loaded_ = false;
    mutable bool hasBom_ = false;
    mutable bool crlf_ = false;
};

}  // namespace plat
