// INI files and the per-user registry kept in one, as a user or another
// program may have left them: any file reads, a write either succeeds or
// raises our Spanish error, and a fresh reader of the file then sees what
// the writer sees.

#include "FuzzInput.h"

#include "platform/Exception.h"
#include "platform/TIniFile.h"
#include "platform/TRegistry.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// This process's own file, removed when it ends.
const std::string& scratchFile()
{
    static const struct Scratch {
        std::string path = "/dev/shm/varuno-fuzz-" + std::to_string(getpid()) + ".ini";
        ~Scratch() { std::remove(path.c_str()); }
    } scratch;
    return scratch.path;
}

void put(std::string_view contents)
{
    std::ofstream(scratchFile(), std::ios::binary | std::ios::trunc).write(contents.data(),
                                                                           static_cast<std::streamsize>(contents.size()));
}

void ini(FuzzInput& in)
{
    const std::string section(in.Text()), key(in.Text()), value(in.Text());
    plat::TIniFile writer(scratchFile());
    for (const std::string& s : writer.ReadSections())
        for (const auto& [k, v] : writer.ReadSectionValues(s))
            writer.ReadInteger(s, k, 0), writer.ReadFloat(s, k, 0), writer.ReadBool(s, k, false);
    try {
        switch (in.Byte() % 4) {
        case 0:
            writer.WriteString(section, key, value);
            break;
        case 1:
            writer.DeleteKey(section, key);
            break;
        case 2:
            writer.EraseSection(section);
            break;
        default:
            writer.CreateSection(section);
        }
    } catch (const plat::EInOutError&) {
        return;
    }
    const plat::TIniFile reader(scratchFile());
    if (reader.ReadSections() != writer.ReadSections() ||
        reader.ReadSectionValues(section) != writer.ReadSectionValues(section) ||
        reader.ReadString(section, key, "\x01") != writer.ReadString(section, key, "\x01"))
        std::abort();
}

void registry(FuzzInput& in)
{
    const std::string key(in.Text()), name(in.Text()), value(in.Text());
    plat::TRegistry writer(scratchFile());
    const bool create = in.Byte() % 2 == 0;
    bool opened = false;
    try {
        opened = writer.OpenKey(key, create);
        if (opened)
            writer.WriteString(name, value);
        else
            writer.DeleteKey(key);
    } catch (const plat::EInOutError&) {
        return;
    }
    // The key as OpenKey saw it, from a closed registry: absolute.
    const std::string absolute = "\\" + key;
    plat::TRegistry reader(scratchFile());
    if (reader.KeyExists(absolute) != writer.KeyExists(absolute))
        std::abort();
    if (opened && (!reader.OpenKeyReadOnly(writer.CurrentPath().empty() ? "\\" : "\\" + writer.CurrentPath()) ||
                   reader.ReadString(name) != writer.ReadString(name)))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t kind = in.Byte();
    put(in.Text());
    if (kind % 2 == 0)
        ini(in);
    else
        registry(in);
    return 0;
}
