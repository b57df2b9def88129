/*
 * Tests THostLibrary, which turns a Windows library name into a Linux shared object name, searches
 * folders for it and hands out typed entry points. Small test libraries answer with their origin,
 * a sum or a call counter, which lets the tests tell which copy was loaded and whether it was
 * unloaded in between. The search path comes from an environment variable that the fixture sets
 * before each test.
 */
#include "platform/HostLibrary.h"

#include "tests/platform/fixtures/ScopedEnv.h"
#include "tests/platform/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using plat::THostLibrary;

namespace {

using OrigenFn = const char* (*)();
using SumarFn = int (*)(int, int);
using ContadorFn = int (*)();

struct NameCase {
    const char* name;
    const char* original;
    const char* file;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class LibraryFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(LibraryFileNameTest, MapsTheOriginalNameToASharedObject)
{
    // Folder and extension are dropped, the latter in either case, and "lib" and ".so" are put
    // around the rest. The letter case of the name is kept, which matters on a case-sensitive file
    // system.
    EXPECT_EQ(plat::LibraryFileName(GetParam().original), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Cases, LibraryFileNameTest,
                         ::testing::Values(NameCase{"Params", "VLuParams.dll", "libVLuParams.so"},
                                           NameCase{"LowerCaseName", "vlusrlocal.dll", "libvlusrlocal.so"},
                                           NameCase{"UpperCaseExtension", "VLuError.DLL", "libVLuError.so"},
                                           NameCase{"WindowsFolder", "C:\\Varuno\\VLuNota.dll", "libVLuNota.so"},
                                           NameCase{"NoExtension", "VLuParams", "libVLuParams.so"}),
                         [](const auto& row) { return std::string(row.param.name); });

class HostLibraryTest : public ::testing::Test {
protected:
    ScopedEnv env;
    // A folder that does not exist stands first, so a successful load from the second also proves
    // that the search carries on past a missing one.
    void SetUp() override { env.Set("VARUNO_LIBRARY_PATH", std::string("/nonexistent:") + VARUNO_TEST_LIBDIR); }
};

TEST_F(HostLibraryTest, LoadsFromTheLibraryPathAndFindsEntries)
{
    THostLibrary lib("VLuTest.dll");
    ASSERT_TRUE(lib.Load()) << lib.LastError();
    EXPECT_TRUE(lib.Loaded());
    EXPECT_EQ(lib.Path(), std::string(VARUNO_TEST_LIBDIR) + "/libVLuTest.so");
    ASSERT_NE(lib.Function<SumarFn>("Sumar"), nullptr);
    EXPECT_EQ(lib.Function<SumarFn>("Sumar")(2, 3), 5);
    // An unknown name gives a null pointer rather than an exception, so callers have to test the
    // result before calling it.
    EXPECT_EQ(lib.Symbol("NoExiste"), nullptr);
}

TEST_F(HostLibraryTest, MissingLibraryIsNoError)
{
    THostLibrary lib("VLuNoExiste.dll");
    EXPECT_FALSE(lib.Load());
    EXPECT_FALSE(lib.Loaded());
    EXPECT_NE(lib.LastError().find("libVLuNoExiste.so"), std::string::npos) << lib.LastError();
    EXPECT_EQ(lib.Symbol("Sumar"), nullptr);
}

TEST_F(HostLibraryTest, TheModulesOwnFolderComesFirst)
{
    THostLibrary lib("VLuJunto.dll");
    ASSERT_TRUE(lib.Load()) << lib.LastError();
    EXPECT_STREQ(lib.Function<OrigenFn>("Origen")(), "junto");
}

TEST_F(HostLibraryTest, AFileThatDoesNotLoadDoesNotHideTheNextFolder)
{
    // Declared before the loads, since the folder has to exist while the search runs.
    TempFolder broken;
    broken.Write("libVLuTest.so", "not a shared object");

    // With the broken file as the sole candidate on the path, the load fails and the error tells
    // of a file that could not be loaded.
    env.Set("VARUNO_LIBRARY_PATH", broken.Path());
    THostLibrary alone("VLuTest.dll");
    EXPECT_FALSE(alone.Load());
    EXPECT_NE(alone.LastError().find("No se pudo cargar"), std::string::npos) << alone.LastError();

    // The same broken file now comes first and the good library second; the search must go on
    // after the failed load.
    env.Set("VARUNO_LIBRARY_PATH", broken.Path() + ":" + VARUNO_TEST_LIBDIR);
    THostLibrary next("VLuTest.dll");
    ASSERT_TRUE(next.Load()) << next.LastError();
    EXPECT_STREQ(next.Function<OrigenFn>("Origen")(), "ruta");
}

TEST_F(HostLibraryTest, ReleasedLibraryStaysLoaded)
{
    {
        // The counter lives inside the library, so starting again at 1 in the next block shows
        // that leaving this one unloaded it.
        THostLibrary lib("VLuTest.dll");
        ASSERT_TRUE(lib.Load());
        EXPECT_EQ(lib.Function<ContadorFn>("Contador")(), 1);
    }
    {
        THostLibrary again("VLuTest.dll");
        ASSERT_TRUE(again.Load());
        EXPECT_EQ(again.Function<ContadorFn>("Contador")(), 1) << "unloaded in between";
        // Release gives up the handle without closing it, so the destructor leaves the library in
        // the process. The load below then meets the same copy, whose counter goes on to 2. It
        // stays loaded for later tests too, which therefore cannot expect a fresh counter.
        again.Release();
    }
    THostLibrary kept("VLuTest.dll");
    ASSERT_TRUE(kept.Load());
    EXPECT_EQ(kept.Function<ContadorFn>("Contador")(), 2) << "still the released copy";
}

TEST_F(HostLibraryTest, MovingTransfersOwnership)
{
    THostLibrary first("VLuTest.dll");
    ASSERT_TRUE(first.Load());
    // The source must be left without the handle: it is destroyed at the end of the test, after
    // second has already unloaded the library.
    THostLibrary second(std::move(first));
    EXPECT_TRUE(second.Loaded());
    EXPECT_NE(second.Function<SumarFn>("Sumar"), nullptr);
    second.Unload();
    EXPECT_FALSE(second.Loaded());
    EXPECT_EQ(second.Symbol("Sumar"), nullptr);
}

}  // namespace
