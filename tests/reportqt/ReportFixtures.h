#pragma once
// Prepared reports built by hand; the shell tools that read files back
// (exportfx::Shell) and the test folders (TempFolder) come with it.

#include "report/PreparedReport.h"
#include "tests/platform/fixtures/TempFolder.h"
#include "tests/report/ExportFixtures.h"

#include <string>

namespace fixtures {

inline rpt::TextObject Text(double x, double baseline, const std::string& text, double size = 10)
{
    rpt::TextObject t;
    t.font.size = size;
    t.box = {x, baseline - size * 0.3, 150, size * 0.45};
    t.text = text;
    t.lines.push_back({x, baseline, 0, text, {}});
    return t;
}

// Pages saying "Hoja N" at the top; page 3 (when present) also "Total Ingresos" low down.
inline rpt::PreparedReport Report(int pageCount)
{
    rpt::PreparedReport report;
    report.title = "Prueba";
    for (int i = 1; i <= pageCount; ++i) {
        rpt::Page page;
        page.objects.emplace_back(Text(20, 20, "Hoja " + std::to_string(i)));
        if (i == 3)
            page.objects.emplace_back(Text(20, 250, "Total Ingresos"));
        report.pages.push_back(page);
    }
    return report;
}

}  // namespace fixtures
