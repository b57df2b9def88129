// What every file output promises about its target: overwritten without
// asking, never half-written, no temporary left behind.

#include "report/ReportExports.h"

#include "platform/Exception.h"
#include "tests/platform/fixtures/TempFolder.h"
#include "tests/report/ExportFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

namespace {

// One row per writer; the function pointer lets the same tests run over each format.
struct Output {
    const char* name;
    void (*write)(const rpt::PreparedReport&, const std::string&);
    // False means a wrong pixel count raises no error in that writer, so the half-way failure test
    // has nothing to provoke and skips it.
    bool failsOnABadPicture;
};

const Output kOutputs[] = {
    {"Pdf", rpt::ExportPdf, true},
    {"Rtf", rpt::ExportRtf, true},
    {"Xlsx", rpt::ExportXlsx, true},
    {"Prepared", rpt::SavePrepared, false},
};

// GoogleTest finds this by argument lookup and shows the name in its messages in place of the
// struct's bytes.
void PrintTo(const Output& output, std::ostream* os) { *os << output.name; }

class ExportTargetTest : public ::testing::TestWithParam<Output> {
protected:
    TempFolder folder_;
    // Built from folder_, which must therefore stay declared before it.
    std::string target_ = folder_ / "reporte.salida";
};

TEST_P(ExportTargetTest, OverwritesAnExistingTargetWithoutAsking)
{
    folder_.Write("reporte.salida", "viejo");
    GetParam().write(exportfx::Sample(), target_);
    // The old content has 5 bytes, so a size over 100 shows that the new output replaced it.
    const std::string written = TempFolder::Read(target_);
    EXPECT_GT(written.size(), 100u);
    EXPECT_EQ(exportfx::Entries(folder_.Path()), std::vector<std::string>{"reporte.salida"});
    // Checked because a file that began as a temporary could keep narrower permissions.
    EXPECT_EQ(TempFolder::Mode(target_), 0644u);
}

// A folder that is missing, a file where the folder should be, and the
// target itself a folder: each fails before the output is written.
TEST_P(ExportTargetTest, UnusablePlaceNamesTheFileAndTheReason)
{
    folder_.Write("archivo", "x");
    std::filesystem::create_directory(folder_ / "carpeta");
    struct Case {
        const char* name;
        std::string target;
        const char* reason;
    };
    // The message is compared whole, so it must carry the path exactly as the caller gave it.
    for (const Case& c : {Case{"carpeta que no existe", folder_ / "no-existe/r.salida", "no existe"},
                          Case{"archivo en lugar de carpeta", folder_ / "archivo/r.salida",
                               "una parte de la ruta no es una carpeta"},
                          Case{"el destino es una carpeta", folder_ / "carpeta", "es una carpeta"}}) {
        SCOPED_TRACE(c.name);
        try {
            GetParam().write(exportfx::Sample(), c.target);
            ADD_FAILURE() << "sin error";
        } catch (const plat::EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), "No se puede escribir el archivo " + c.target + ": " + c.reason);
        }
    }
    // Just archivo and carpeta remain: no attempt left a file behind.
    EXPECT_EQ(exportfx::Entries(folder_.Path()).size(), 2u);
}

// A failure halfway keeps the old file and removes the temporary.
TEST_P(ExportTargetTest, FailureKeepsTheOldTarget)
{
    if (!GetParam().failsOnABadPicture)
        GTEST_SKIP() << "writes any picture as it is";
    folder_.Write("reporte.salida", "viejo");
    rpt::PreparedReport report = exportfx::Sample();
    // The picture is on the second page, so a writer may already have output in progress when it
    // meets it. std::get throws if the sample's first object there stops being a picture.
    rpt::PictureObject& picture = std::get<rpt::PictureObject>(report.pages[1].objects[0]);
    // The pixels are copied, cut and put back. A 4 by 2 picture needs 4 * 2 * 3 = 24 bytes, and
    // this leaves 23.
    std::vector<std::uint8_t> short_ = picture.rgb;
    short_.pop_back();
    picture.rgb = std::move(short_);
    EXPECT_THROW(GetParam().write(report, target_), plat::Exception);
    EXPECT_EQ(TempFolder::Read(target_), "viejo");
    EXPECT_EQ(exportfx::Entries(folder_.Path()), std::vector<std::string>{"reporte.salida"});
}

// The format's name becomes the test's suffix, so it must be unique and made of letters or digits.
INSTANTIATE_TEST_SUITE_P(Outputs, ExportTargetTest, ::testing::ValuesIn(kOutputs),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
