#pragma once
// The data module's reports against a seeded application server: the
// module connected as the report form leaves it (population of company 1
// in key order, company row open) and its report data generated.

#include "tests/report/ExportFixtures.h"

#include "tests/calc/DemoModule.h"
#include "tests/calc/NmQolbaServerFixture.h"

#include "calc/TDtmNmQolba.h"
#include "lib/TDtmGnLibre.h"
#include "report/PreparedReport.h"
#include "report/ReportExports.h"

#include <gtest/gtest.h>

#include "platform/DateTime.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace rptqolba {

// A w x h Windows bitmap of 24 bits, rows bottom-up padded to four bytes.
inline std::string Bmp24(int w, int h)
{
    auto le = [](std::string& s, unsigned v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFFu);
    };
    const int stride = (w * 3 + 3) / 4 * 4;
    std::string s = "BM";
    le(s, static_cast<unsigned>(54 + stride * h), 4);
    le(s, 0, 4);
    le(s, 54, 4);
    le(s, 40, 4);
    le(s, static_cast<unsigned>(w), 4);
    le(s, static_cast<unsigned>(h), 4);
    le(s, 1, 2);
    le(s, 24, 2);
    for (int i = 0; i < 6; ++i)
        le(s, 0, 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            le(s, static_cast<unsigned>(0x203040 + x * 16 + y), 3);
        s.append(static_cast<std::size_t>(stride - w * 3), '\0');
    }
    return s;
}

class NmQolbaReportTest : public qolbatest::NmQolbaServerTest {
protected:
    void SetUp() override
    {
        NmQolbaServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        qolbatest::OpenDemoModule(dm, *conexion, plat::EncodeDate(2026, 5, 1), plat::EncodeDate(2026, 6, 30));
    }

    // The report as PDF, read back as laid-out text, the clock lines blanked.
    std::string PdfText(const rpt::PreparedReport& report, const std::string& name)
    {
        const std::string path = folder + "/" + name + ".pdf";
        rpt::ExportPdf(report, path);
        const std::string text = exportfx::Shell("pdftotext -layout '" + path + "' -");
        return std::regex_replace(text, std::regex(R"((Fecha|Hora): [0-9/:.\- ]+[0-9])"), "$1: <ahora>");
    }

    // Pages of pdftotext's output (form feeds between them).
    static std::vector<std::string> Paginas(const std::string& text)
    {
        std::vector<std::string> pages;
        std::size_t start = 0;
        for (std::size_t ff = text.find('\f'); ff != std::string::npos; ff = text.find('\f', start)) {
            pages.push_back(text.substr(start, ff - start));
            start = ff + 1;
        }
        if (start < text.size() && text.find_first_not_of("\n", start) != std::string::npos)
            pages.push_back(text.substr(start));
        return pages;
    }

    // Compares with tests/modulereports/golden/<name>.txt; VARUNO_UPDATE_GOLDEN=1 rewrites it.
    static void CompararConGolden(const std::string& text, const std::string& name)
    {
        const std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "golden" / (name + ".txt");
        const char* update = std::getenv("VARUNO_UPDATE_GOLDEN");
        if (update != nullptr && std::string(update) == "1") {
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << text;
            return;
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << "falta " << path << " (genérelo con VARUNO_UPDATE_GOLDEN=1)";
        std::ostringstream golden;
        golden << in.rdbuf();
        EXPECT_EQ(text, golden.str()) << "difiere de " << path;
    }

    TDtmGnLibre lib;
    TDtmNmQolba dm{lib};
};

}  // namespace rptqolba
