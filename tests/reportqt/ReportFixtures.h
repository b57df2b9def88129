#pragma once
// Prepared reports built by hand, and the shell tools that read files back.

#include "report/PreparedReport.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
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

inline std::string Run(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::array<char, 4096> buffer{};
    while (pipe && fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()))
        out += buffer.data();
    return out;
}

// A folder of its own for one test, removed at the end.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "reportqt-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

private:
    std::string path_;
};

}  // namespace fixtures
