/*
 * Checks a registry kept in an INI file, where key paths become sections and values become keys.
 * The fixture points an environment variable at a file in a temporary folder, so objects created
 * in a test share that one store. Tests usually write through one object and read through another,
 * which shows that the data went through the file. Absolute paths start with a backslash; others
 * start at the key currently open, or at the root when none is.
 */
#include "platform/TRegistry.h"

#include "platform/Exception.h"
#include "tests/platform/fixtures/ScopedEnv.h"
#include "tests/platform/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <array>

using plat::TRegistry;

namespace {

// The members depend on their order: the file's path is built from the folder. The subfolders in
// it aren't made here, so the first write has to create them.
class RegistryTest : public ::testing::Test {
protected:
    TempFolder dir;
    std::string file = dir / "config/varuno/registry.ini";
    ScopedEnv env;
    void SetUp() override { env.Set("VARUNO_REGISTRY_FILE", file); }
};

// The spreadsheet version look-up: the first key of the list that exists.
int spreadsheetVersion()
{
    // The order decides the answer: newest first, so with several versions present the highest is
    // returned. 99 means that none was found.
    constexpr std::array kVersions = {16, 15, 14, 12, 11, 10, 9, 8};
    TRegistry reg;
    for (int v : kVersions)
        if (reg.KeyExists("\\Software\\Microsoft\\Office\\" + std::to_string(v) + ".0\\Excel"))
            return v;
    return 99;
}

TEST_F(RegistryTest, LooksUpKeysIgnoringCaseAndStraySeparators)
{
    EXPECT_EQ(spreadsheetVersion(), 99);
    TRegistry reg;
    // With false a missing key is reported and not created; with true it is created, and the
    // lookup below then finds it through an object of its own.
    EXPECT_FALSE(reg.OpenKey("\\Software\\Microsoft\\Office\\14.0\\Excel", false));
    ASSERT_TRUE(reg.OpenKey("\\Software\\Microsoft\\Office\\14.0\\Excel", true));

    EXPECT_EQ(spreadsheetVersion(), 14);
    EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\microsoft\\office\\14.0\\excel\\"));
    // Repeated separators count as one. Only the deepest key was created, yet those above it exist
    // too, compared name by name and not as text prefixes.
    EXPECT_TRUE(reg.KeyExists("\\\\Software\\\\Microsoft")) << "a key above an existing one exists";
    EXPECT_FALSE(reg.KeyExists("\\Software\\Micro")) << "a prefix of a name is no key";
}

// A letter and its capital may differ in length ("ſ" is two bytes, "S" one):
// a key is found the way the file matches its sections, whatever the bytes.
TEST_F(RegistryTest, KeysWhoseCapitalsDifferInLengthAreFoundAgain)
{
    TRegistry writer;
    ASSERT_TRUE(writer.OpenKey("\\S\\Uno", true));
    EXPECT_TRUE(writer.KeyExists("\\\xC5\xBF"));
    EXPECT_TRUE(writer.KeyExists("\\\xC5\xBF\\uno"));
    // Opening with permission to create must land on the existing "S" key rather than add a second
    // one; the reader then finds the value under "s".
    ASSERT_TRUE(writer.OpenKey("\\\xC5\xBF", true));
    writer.WriteString("Valor", "dos");
    TRegistry reader;
    EXPECT_TRUE(reader.KeyExists("\\\xC5\xBF"));
    ASSERT_TRUE(reader.OpenKeyReadOnly("\\s"));
    EXPECT_EQ(reader.ReadString("Valor"), "dos");
}

// The file keeps section names trimmed: a key opened with blanks or a line
// end around a name must be the key found again, by this and other objects.
TEST_F(RegistryTest, NamesOfAKeyPathIgnoreSurroundingBlanks)
{
    TRegistry writer;
    ASSERT_TRUE(writer.OpenKey("\\Software\\ Varuno \\VNmQolba\n", true));
    // The path is reported without the leading separator and with its names already trimmed.
    EXPECT_EQ(writer.CurrentPath(), "Software\\Varuno\\VNmQolba");
    writer.WriteString("Valor", "uno");
    EXPECT_TRUE(writer.KeyExists("\\Software\\Varuno\\VNmQolba\n"));
    TRegistry reader;
    ASSERT_TRUE(reader.OpenKeyReadOnly("\\Software\\Varuno\\VNmQolba"));
    EXPECT_EQ(reader.ReadString("Valor"), "uno");
}

// A value emptied by a write still exists, which ReadString alone can't show because a missing
// value reads as empty too.
TEST_F(RegistryTest, LaunchMarkerIsReadAndThenEmptied)
{
    {
        TRegistry setup;
        ASSERT_TRUE(setup.OpenKey("\\CoSymUndoAsq", true));
        setup.WriteString("CusVerK", "menu");
    }
    TRegistry reg;
    // No key is open yet, so the path without a leading backslash is looked up from the root.
    ASSERT_TRUE(reg.KeyExists("CoSymUndoAsq"));
    ASSERT_TRUE(reg.OpenKey("CoSymUndoAsq", false));
    EXPECT_EQ(reg.ReadString("CusVerK"), "menu");
    reg.WriteString("CusVerK", "");

    TRegistry later;
    ASSERT_TRUE(later.OpenKey("\\CoSymUndoAsq", false));
    EXPECT_EQ(later.ReadString("CusVerK"), "");
    EXPECT_TRUE(later.ValueExists("cusverk"));
}

TEST_F(RegistryTest, FileAndFolderAreOwnerOnly)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Varuno", true));
    reg.WriteString("Clave", "secreta");
    EXPECT_EQ(TempFolder::Mode(file), 0600u);
    // The mask 077 picks the bits of group and others, which must all be off; the owner's bits are
    // left unchecked.
    EXPECT_EQ(TempFolder::Mode(dir / "config/varuno") & 077u, 0u);
}

// Opening "Microsoft" while "Software" is open goes one level down. CloseKey returns to the root,
// so the same name "Software" is missing before it and found after it.
TEST_F(RegistryTest, RelativePathsStartAtTheOpenKey)
{
    TRegistry reg;
    ASSERT_TRUE(reg.CreateKey("\\Software\\Microsoft\\Office"));
    ASSERT_TRUE(reg.OpenKey("\\Software", false));
    ASSERT_TRUE(reg.OpenKey("Microsoft", false));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Microsoft");
    EXPECT_TRUE(reg.KeyExists("Office"));
    EXPECT_FALSE(reg.KeyExists("Software")) << "relative: Software\\Microsoft\\Software";
    reg.CloseKey();
    EXPECT_EQ(reg.CurrentPath(), "");
    EXPECT_TRUE(reg.KeyExists("Software"));
}

// Reads with no key open give empty results, but writes raise, so a lost write can't go unnoticed.
TEST_F(RegistryTest, MissingValuesReadEmptyAndWritesNeedAWritableKey)
{
    TRegistry reg;
    EXPECT_EQ(reg.ReadString("Nada"), "");
    EXPECT_FALSE(reg.ValueExists("Nada"));
    EXPECT_THROW(reg.WriteString("Nada", "x"), plat::EInOutError) << "no key open";

    ASSERT_TRUE(reg.OpenKey("\\K", true));
    EXPECT_EQ(reg.ReadString("Nada"), "");
    reg.WriteString("V", "1");

    // Reopening the same key read-only takes away the write access this object had a moment ago;
    // WriteString and DeleteValue then raise rather than return a failure.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\K"));
    EXPECT_EQ(reg.ReadString("V"), "1");
    EXPECT_THROW(reg.WriteString("V", "2"), plat::EInOutError);
    EXPECT_THROW(reg.DeleteValue("V"), plat::EInOutError);
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\Missing"));
}

// Deleting a key takes its subkeys along, here "A\B" and "A\B\C", though "A" was never created by
// itself. Deleting a value or key that is already gone returns false and doesn't raise.
TEST_F(RegistryTest, DeletesValuesAndWholeKeyTrees)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\A\\B", true));
    reg.WriteString("v", "1");
    ASSERT_TRUE(reg.CreateKey("\\A\\B\\C"));
    ASSERT_TRUE(reg.CreateKey("\\AB"));

    EXPECT_TRUE(reg.DeleteValue("V"));
    EXPECT_FALSE(reg.DeleteValue("V"));
    EXPECT_FALSE(reg.ValueExists("v"));

    EXPECT_TRUE(reg.DeleteKey("\\a"));
    EXPECT_FALSE(reg.KeyExists("\\A\\B\\C"));
    EXPECT_FALSE(reg.KeyExists("\\A"));
    EXPECT_TRUE(reg.KeyExists("\\AB")) << "a sibling sharing the prefix stays";
    EXPECT_FALSE(reg.DeleteKey("\\A"));
}

}  // namespace
