/*
 * Checks how the config, data, cache and temp paths are worked out from environment variables, and
 * how the folders behind them are created. The path functions take no arguments, so the fixture
 * steers them through the environment: HOME points into a temporary folder and the overriding
 * variables start unset. Creation has two forms: ForceDirectories reports failure as false, while
 * the user-folder versions return the path or throw EInOutError.
 */
#include "platform/UserFolders.h"

#include "platform/Exception.h"
#include "tests/platform/fixtures/ScopedEnv.h"
#include "tests/platform/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

class UserFoldersTest : public ::testing::Test {
protected:
    TempFolder dir;
    ScopedEnv env;
    void SetUp() override
    {
        env.Set("HOME", dir / "home");
        // Values inherited from the shell that runs the tests would otherwise replace the defaults
        // checked below.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "VARUNO_TEXTOS_INI",
                                 "VARUNO_CONSULTAS_DIR", "VARUNO_REGISTRY_FILE", "TMPDIR"})
            env.Unset(name);
    }
};

TEST_F(UserFoldersTest, DefaultsLieUnderTheHomeFolder)
{
    const std::string home = dir / "home";
    EXPECT_EQ(plat::UserConfigDir(), home + "/.config/varuno");
    EXPECT_EQ(plat::UserDataDir(), home + "/.local/share/varuno");
    EXPECT_EQ(plat::UserCacheDir(), home + "/.cache/varuno");
    EXPECT_EQ(plat::TextosIniPath(), home + "/.config/varuno/Textos.ini");
    EXPECT_EQ(plat::ConsultasDir(), home + "/.local/share/varuno/Consultas");
    EXPECT_EQ(plat::RegistryFilePath(), home + "/.config/varuno/registry.ini");
    EXPECT_EQ(plat::TempDir(), "/tmp");
}

TEST_F(UserFoldersTest, EnvironmentOverridesTheDefaults)
{
    // The trailing slash must not be doubled: "/cfg/" gives "/cfg/varuno".
    env.Set("XDG_CONFIG_HOME", "/cfg/").Set("XDG_DATA_HOME", "/data").Set("XDG_CACHE_HOME", "relative/cache");
    EXPECT_EQ(plat::UserConfigDir(), "/cfg/varuno");
    EXPECT_EQ(plat::UserDataDir(), "/data/varuno");
    EXPECT_EQ(plat::UserCacheDir(), dir / "home/.cache/varuno") << "a relative XDG folder is ignored";
    EXPECT_EQ(plat::TextosIniPath(), "/cfg/varuno/Textos.ini");
    EXPECT_EQ(plat::ConsultasDir(), "/data/varuno/Consultas");

    // The XDG folders set above are still in force, so these results show that the specific
    // variables win over them.
    env.Set("VARUNO_TEXTOS_INI", "/etc/varuno/Textos.ini")
        .Set("VARUNO_CONSULTAS_DIR", "/q/")
        .Set("VARUNO_REGISTRY_FILE", "/r.ini")
        .Set("TMPDIR", "/scratch/");
    EXPECT_EQ(plat::TextosIniPath(), "/etc/varuno/Textos.ini");
    EXPECT_EQ(plat::ConsultasDir(), "/q");
    EXPECT_EQ(plat::RegistryFilePath(), "/r.ini");
    EXPECT_EQ(plat::TempDir(), "/scratch");
}

TEST_F(UserFoldersTest, ForceDirectoriesCreatesEveryMissingLevel)
{
    // The mask is fixed so that the default mode is predictable: 0777 without 022 is 0755. It
    // belongs to the whole process, hence the restore below.
    const mode_t oldMask = ::umask(022);
    EXPECT_TRUE(plat::ForceDirectories(dir / "a/b/c/"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    EXPECT_EQ(TempFolder::Mode(dir / "a/b"), 0755u);
    EXPECT_TRUE(plat::ForceDirectories(dir / "a/b/c")) << "an existing folder is fine";

    // Both levels are new here, and the restricted mode must reach the parent as well as the last
    // folder.
    EXPECT_TRUE(plat::ForceDirectories(dir / "secret/inner", plat::FolderAccess::OwnerOnly));
    EXPECT_EQ(TempFolder::Mode(dir / "secret"), 0700u);
    EXPECT_EQ(TempFolder::Mode(dir / "secret/inner"), 0700u);
    ::umask(oldMask);

    dir.Write("file", "x");
    EXPECT_FALSE(plat::ForceDirectories(dir / "file"));
    EXPECT_FALSE(plat::ForceDirectories(dir / "file/below"));
    EXPECT_FALSE(plat::ForceDirectories(""));
}

TEST_F(UserFoldersTest, UserFoldersAreCreatedOwnerOnlyOrRaise)
{
    EXPECT_EQ(plat::ForceUserConfigDir(), dir / "home/.config/varuno");
    EXPECT_EQ(TempFolder::Mode(dir / "home/.config/varuno"), 0700u);
    EXPECT_EQ(plat::ForceUserDataDir(), dir / "home/.local/share/varuno");

    // With a regular file as the config root, "blocker/varuno" cannot be created.
    dir.Write("blocker", "x");
    env.Set("XDG_CONFIG_HOME", dir / "blocker");
    EXPECT_THROW(plat::ForceUserConfigDir(), plat::EInOutError);
}

}  // namespace
