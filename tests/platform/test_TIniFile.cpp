/*
 * Checks reading and writing of INI files, with emphasis on what a write must leave untouched.
 * Reading tests put exact bytes in a temporary folder and query them through TIniFile; writing
 * tests do the reverse and compare the resulting bytes. A change reaches the disk during the call
 * that makes it, and other objects on the same path see it. Read problems such as a missing key or
 * a malformed number give the caller's default, while a file that can't be read or written raises
 * EInOutError.
 */
#include "platform/TIniFile.h"

#include "platform/Exception.h"
#include "tests/platform/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using plat::IniFileAccess;
using plat::TIniFile;

namespace {

// Everything the reader has to be lenient about, in one file.
const char* const kSample =
    "\xEF\xBB\xBF"
    "orphan=before any section\n"
    "; Server settings\n"
    "[FormatoFechaServidor]\n"
    "  Formato = dd/mm/yyyy  \n"
    "not a key line\n"
    "\n"
    "[Version]\r\n"
    "MSSQL=80\n"
    "Quoted=\"  padded  \"\n"
    "Single='x'\n"
    "Empty=\n"
    "mssql=repeated key reads as the first\n"
    ";Commented=1\n"
    "[ Correo ]\n"
    "Servidor=smtp.example.org\n"
    "Puerto=25\n";

// The folder exists before each test but the INI file doesn't: a test that needs content writes it
// first.
class IniFileTest : public ::testing::Test {
protected:
    TempFolder dir;
    // This must stay below the folder, since members are initialised in the order they are
    // declared and the path is built from it.
    std::string path = dir / "Textos.ini";
};

// Section and key names match without regard to case or outer blanks, in the file and in the call
// alike. The sample mixes both line ends and starts with a byte order mark, and neither may leak
// into a name or value.
TEST_F(IniFileTest, ReadsSectionsAndKeysIgnoringCaseBlanksAndNoise)
{
    dir.Write("Textos.ini", kSample);
    const TIniFile ini(path);

    EXPECT_EQ(ini.ReadString("formatofechaservidor", "FORMATO", "?"), "dd/mm/yyyy");
    // The section also holds a later "mssql" line; the first of the repeated keys wins.
    EXPECT_EQ(ini.ReadString("VERSION", "MSSQL", "?"), "80");
    // One pair of surrounding quotes is removed, and the blanks inside it are kept; unquoted
    // values lose theirs.
    EXPECT_EQ(ini.ReadString("Version", "Quoted", "?"), "  padded  ");
    EXPECT_EQ(ini.ReadString("Version", "Single", "?"), "x");
    EXPECT_EQ(ini.ReadString("Version", "Empty", "?"), "");
    // An empty value reads like a missing key when the default is empty, so ValueExists is what
    // tells them apart.
    EXPECT_TRUE(ini.ValueExists("Version", "Empty"));
    EXPECT_EQ(ini.ReadString("correo", " servidor ", "?"), "smtp.example.org");

    EXPECT_EQ(ini.ReadString("Version", "Commented", "none"), "none");
    // A key placed before the first header belongs to no section and can't be reached through an
    // empty section name.
    EXPECT_EQ(ini.ReadString("", "orphan", "none"), "none");
    EXPECT_FALSE(ini.ValueExists("FormatoFechaServidor", "not a key line"));
    EXPECT_FALSE(ini.SectionExists("Missing"));
    EXPECT_TRUE(ini.SectionExists("CORREO"));
}

// Lists keep the file's spelling and order. The repeated "mssql" appears once, under its first
// spelling, and comments and lines without an equals sign are left out.
TEST_F(IniFileTest, ListsSectionsKeysAndValuesInFileOrder)
{
    dir.Write("Textos.ini", kSample);
    const TIniFile ini(path);

    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"FormatoFechaServidor", "Version", "Correo"}));
    EXPECT_EQ(ini.ReadSection("version"), (std::vector<std::string>{"MSSQL", "Quoted", "Single", "Empty"}));
    using Values = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ini.ReadSectionValues("Correo"), (Values{{"Servidor", "smtp.example.org"}, {"Puerto", "25"}}));
    EXPECT_TRUE(ini.ReadSection("Missing").empty());
}

// One value text and the integer it must give. The default is -1, so the negative case uses -7 to
// show that the value was really read.
struct NumberCase {
    const char* name;
    const char* text;
    int32_t expected;  // with default -1
};

// GoogleTest finds this by argument lookup and prints the case's name on failure instead of the
// raw bytes of the struct.
void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniReadIntegerTest : public ::testing::TestWithParam<NumberCase> {};

// Each case gets its own file with one key. A text counts only if the whole of it is an integer:
// "12abc" gives the default, not 12.
TEST_P(IniReadIntegerTest, ReadsIntegersOrTheDefault)
{
    TempFolder dir;
    dir.Write("a.ini", std::string("[S]\nK=") + GetParam().text + "\n");
    EXPECT_EQ(TIniFile(dir / "a.ini").ReadInteger("S", "K", -1), GetParam().expected);
}

// Hexadecimal is accepted with either prefix: 1F is 1 * 16 + 15 = 31. 99999999999 is past the
// 32-bit limit of 2147483647 and gives the default rather than a wrapped number. The lambda turns
// the names into test names, so they must be unique and hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, IniReadIntegerTest,
                         ::testing::Values(NumberCase{"Decimal", "65", 65}, NumberCase{"Negative", "-7", -7},
                                           NumberCase{"HexPrefix0x", "0x1F", 31}, NumberCase{"HexDollar", "$1f", 31},
                                           NumberCase{"TrailingText", "12abc", -1}, NumberCase{"Fraction", "3.5", -1},
                                           NumberCase{"Empty", "", -1}, NumberCase{"TooLarge", "99999999999", -1}),
                         [](const auto& row) { return std::string(row.param.name); });

// A boolean is an integer that isn't zero, so 2 is true and the word "true" is no boolean at all.
// Most defaults are the opposite of the expected result, to show that the file's value was used.
TEST_F(IniFileTest, BooleansAndFloatsFollowTheIntegerAndSessionRules)
{
    dir.Write("Textos.ini", "[S]\nOne=1\nZero=0\nTwo=2\nWord=true\nComma=1,5\nPoint=1.5\n");
    const TIniFile ini(path);

    EXPECT_TRUE(ini.ReadBool("S", "One", false));
    EXPECT_FALSE(ini.ReadBool("S", "Zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "Two", false));
    EXPECT_FALSE(ini.ReadBool("S", "Word", false)) << "not an integer: the default";
    EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
    // The session's decimal mark is the comma.
    EXPECT_EQ(ini.ReadFloat("S", "Comma", 0), 1.5L);
    // With a comma as decimal mark, "1.5" isn't a number and the default comes back.
    EXPECT_EQ(ini.ReadFloat("S", "Point", -1), -1.0L);
    EXPECT_EQ(ini.ReadInteger("S", "Missing", 9), 9);
}

// Only writing creates the file; looking for values in a path that doesn't exist is no error.
TEST_F(IniFileTest, MissingFileReadsAsEmptyAndIsNotCreated)
{
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "K", "def"), "def");
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Something that exists but can't be read as a file must not pass for an empty one. Construction
// and reading share one statement, so the test holds whichever of them raises.
TEST_F(IniFileTest, AFolderInPlaceOfTheFileRaisesNamingThePath)
{
    std::filesystem::create_directory(dir / "folder.ini");
    try {
        (void)TIniFile(dir / "folder.ini").ReadString("S", "K", "");
        FAIL() << "a folder read as an INI file";
    } catch (const plat::EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find(dir / "folder.ini"), std::string::npos) << e.what();
    }
}

TEST_F(IniFileTest, AFileWithoutReadPermissionRaises)
{
    // Permissions don't stop root, so the read would succeed and the test would fail for no
    // reason.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their permissions";
    dir.Write("locked.ini", "[S]\nK=1\n");
    std::filesystem::permissions(dir / "locked.ini", std::filesystem::perms::none);
    EXPECT_THROW((void)TIniFile(dir / "locked.ini").ReadString("S", "K", ""), plat::EInOutError);
}

// A write changes just the line concerned. The replaced key keeps the file's spelling "MSSQL"
// though the call says "mssql", and "Hilos" goes in before the blank line that separates the
// sections, after the comment.
TEST_F(IniFileTest, WritesInPlaceKeepingCommentsOrderAndSpelling)
{
    dir.Write("Textos.ini",
              "; settings\n"
              "[Version]\n"
              "MSSQL=65\n"
              "; keep me\n"
              "\n"
              "[Correo]\n"
              "Servidor=a\n");
    TIniFile ini(path);

    ini.WriteString("VERSION", "mssql", "80");      // existing key: replaced where it is
    ini.WriteInteger("Version", "Hilos", 4);        // new key: after the last non-blank line
    ini.WriteBool("Nueva", "Activa", true);         // new section: at the end
    ini.WriteString("Correo", "Servidor", "b");

    EXPECT_EQ(TempFolder::Read(path),
              "; settings\n"
              "[Version]\n"
              "MSSQL=80\n"
              "; keep me\n"
              "Hilos=4\n"
              "\n"
              "[Correo]\n"
              "Servidor=b\n"
              "[Nueva]\n"
              "Activa=1\n");
}

// The rewritten line ends in CR LF like the one it replaces, and the mark stays at the start of
// the file.
TEST_F(IniFileTest, KeepsByteOrderMarkAndLineEnds)
{
    dir.Write("Textos.ini", "\xEF\xBB\xBF[S]\r\nK=1\r\n");
    TIniFile(path).WriteString("S", "K", "2");
    EXPECT_EQ(TempFolder::Read(path), "\xEF\xBB\xBF[S]\r\nK=2\r\n");
}

// Reading trims blanks and removes a pair of quotes, so a value that has either of its own must be
// written in a form that survives this. The texts with an equals sign, a semicolon or a lone quote
// check that these aren't taken for syntax.
TEST_F(IniFileTest, ValuesSurviveAWriteAndReadBack)
{
    const std::vector<std::string> values = {"", "plain", "  outer blanks  ", "\"quoted\"", "'single'",
                                             "a=b;c", "ñandú €", "\"half"};
    TIniFile writer(path);
    for (std::size_t i = 0; i < values.size(); ++i)
        writer.WriteString("S", "K" + std::to_string(i), values[i]);

    // A second object reads the values back, so they come from the file and not from the writer's
    // memory.
    const TIniFile reader(path);
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        EXPECT_EQ(reader.ReadString("S", "K" + std::to_string(i), "?"), values[i]);
    }
}

// Each of these would be parsed as something else: "a=b" would read as key "a", ";k" as a comment,
// and a line break would split the value in two. They are refused before anything is written, so
// the file isn't even created.
TEST_F(IniFileTest, RefusesNamesAndValuesThatWouldNotReadBack)
{
    TIniFile ini(path);
    EXPECT_THROW(ini.WriteString("S", "", "v"), plat::EInOutError);
    EXPECT_THROW(ini.WriteString("S", "a=b", "v"), plat::EInOutError);
    EXPECT_THROW(ini.WriteString("S", ";k", "v"), plat::EInOutError);
    EXPECT_THROW(ini.WriteString("S]", "k", "v"), plat::EInOutError);
    EXPECT_THROW(ini.WriteString("S", "k", "two\nlines"), plat::EInOutError);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// "[A]" and "[a]" are one section in two blocks, and "x" and "X" one key on two lines. Removing
// only the first line would bring the second value, 3, to light.
TEST_F(IniFileTest, DeletesKeysAndSections)
{
    dir.Write("Textos.ini", "[A]\nx=1\ny=2\nX=3\n[B]\nz=1\n[a]\nw=1\n");
    TIniFile ini(path);

    ini.DeleteKey("a", "X");
    EXPECT_FALSE(ini.ValueExists("A", "x")) << "every line of the key goes";
    EXPECT_EQ(ini.ReadString("A", "y", ""), "2");

    ini.EraseSection("A");
    EXPECT_FALSE(ini.SectionExists("A")) << "a repeated section goes entirely";
    EXPECT_EQ(TempFolder::Read(path), "[B]\nz=1\n");

    ini.DeleteKey("Missing", "k");  // nothing to do, no error
    ini.EraseSection("Missing");
}

// The second object reads before the first one writes, so it must notice the change and not answer
// from what it loaded. Likewise the first must take in "b" before adding "c", or its write would
// drop the other's key.
TEST_F(IniFileTest, TwoObjectsOnOneFileSeeEachOthersWrites)
{
    TIniFile first(path), second(path);
    EXPECT_EQ(second.ReadString("S", "a", ""), "");
    first.WriteString("S", "a", "1");
    EXPECT_EQ(second.ReadString("S", "a", ""), "1");
    second.WriteString("S", "b", "2");
    first.WriteString("S", "c", "3");
    EXPECT_EQ(TIniFile(path).ReadSection("S"), (std::vector<std::string>{"a", "b", "c"}));
}

// A new file gets mode 0644, or 0600 when opened as OwnerOnly, while a rewrite keeps the mode
// found on disk. That matters when a file is replaced by a new one, which would otherwise bring
// its own mode.
TEST_F(IniFileTest, WritesAtomicallyWithTheRightPermissions)
{
    TIniFile shared(path);
    shared.WriteString("S", "k", "v");
    EXPECT_EQ(TempFolder::Mode(path), 0644u);

    std::filesystem::permissions(path, static_cast<std::filesystem::perms>(0640));
    shared.WriteString("S", "k", "w");
    EXPECT_EQ(TempFolder::Mode(path), 0640u) << "an existing file keeps its mode";

    TIniFile secret(dir / "secret.ini", IniFileAccess::OwnerOnly);
    secret.WriteString("S", "k", "v");
    EXPECT_EQ(TempFolder::Mode(dir / "secret.ini"), 0600u);

    // Counting the folder's entries shows any leftover: just the shared and the owner-only file
    // may remain.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 2) << "no temporary file left behind";
}

// The folder isn't created on the way. After the failed write the value must not be readable from
// the object either.
TEST_F(IniFileTest, WriteIntoAMissingFolderRaises)
{
    TIniFile ini(dir / "no/such/folder.ini");
    EXPECT_THROW(ini.WriteString("S", "k", "v"), plat::EInOutError);
    EXPECT_EQ(ini.ReadString("S", "k", "none"), "none") << "memory does not run ahead of the file";
}

// The second call names the same section in capitals, so it adds no header and the first spelling
// stays.
TEST_F(IniFileTest, CreatesAnEmptySectionOnceAndUpdatesTheFile)
{
    TIniFile ini(path);
    ini.CreateSection("Vacia");
    ini.CreateSection("VACIA");
    EXPECT_TRUE(ini.SectionExists("vacia"));
    EXPECT_EQ(TempFolder::Read(path), "[Vacia]\n");

    TIniFile fresh(dir / "fresh.ini");
    // UpdateFile creates the file even when nothing has been set.
    fresh.UpdateFile();
    EXPECT_TRUE(std::filesystem::exists(dir / "fresh.ini"));
}

}  // namespace
