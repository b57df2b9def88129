// The detailed and the summary PDF of a seeded company (20,000 contracts, 6
// months, embedded SQLite): the data run once, then each report prepared
// and written, a page at a time as the batch command does it, and also
// whole (prepared into memory, then written, as the preview's export).
// Against bare libharu loops: one that replays the prepared report's own
// objects through libharu's calls (goal: within 2x of it), and the easier
// one that draws as many copies of one short text on as many pages. The
// peak memory of each way of writing the detailed report is printed.
//
// Arguments: [contracts]. The temporary database is removed at the end.

#include "BenchMemory.h"
#include "BenchServer.h"

#include "calc/NmQolbaDataRun.h"
#include "calc/NmQolbaLayouts.h"
#include "calc/ReportPreparation.h"
#include "calc/TDtmNmQolba.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "lib/TDtmGnLibre.h"
#include "report/FontMetrics.h"
#include "modulereports/NmQolbaReportes.h"
#include "report/ReportExports.h"
#include "server/AppServer.h"
#include "server/db/DbConnection.h"
#include "server/rpc/InProcessRpcChannel.h"
#include "server/session/PasswordHash.h"
#include "server/seed/Seed.h"

#include "platform/DateTime.h"

#include <hpdf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <malloc.h>
#include <unistd.h>

using plat::Variant;

namespace {

using bench::seconds;


// A seeded company behind an in-process server, logged in, and the data
// module filled by the data run as the batch command fills it.
struct Company : bench::SeededServer {
    TDtmGnLibre library;
    std::unique_ptr<TDtmNmQolba> module;
    std::unique_ptr<data::SClientDataSet> company;  // with its logo, as the report form keeps it

    explicit Company(int contracts) : SeededServer(contracts, "varuno-bench-report")
    {
        const double running = seconds([&] { Run(); });
        std::printf("data run (4 threads): %.2f s, %d contracts\n", running, module->QryNmContr.RecordCount());
    }
    ~Company()
    {
        module.reset();
        company.reset();
    }

    void Run()
    {
        module = std::make_unique<TDtmNmQolba>(library);
        TDtmNmQolba& m = *module;
        m.SetConnection(*connection);
        company = std::make_unique<data::SClientDataSet>("CdsGnEmpre");
        company->RemoteServer = connection.get();
        NmQolbaLayouts::DefinirCdsGnEmpre(*company);
        ReportPreparation::PrepareReport(m, *company, {1, "DEMO", ""}, 'N', plat::EncodeDate(2026, 6, 1),
                                         plat::EncodeDate(2026, 6, 30));
        m.QryNmContr.SetCommandText(m.QryNmContr.CommandText() + "  AND B.COD_EMPR = 1\nORDER BY A.COD_EMPL, B.NRO_CONT\n");
        m.QryNmContr.Open();

        const NmQolbaDataRun::Session s = RunSession(4);
        NmQolbaDataRun run(*connection, s, m.QryNmContr, {m.cdsQolbe, m.cdsDetProto});
        const NmQolbaDataRun::Outcome r = run.Run(m.gDtFecInic, m.gDtFecFina, 'N');
        if (r.WithErrors)
            std::printf("  data run with errors: %s\n", r.Message.c_str());
    }
};

struct Counts {
    std::size_t pages = 0, texts = 0, objects = 0;
};

// A text item is what the PDF draws with one text-out: a line, or each of its spans.
Counts Count(const rpt::PreparedReport& r)
{
    Counts c;
    c.pages = r.pages.size();
    for (const rpt::Page& page : r.pages)
        for (const rpt::PageObject& o : page.objects) {
            ++c.objects;
            if (const auto* t = std::get_if<rpt::TextObject>(&o))
                for (const rpt::TextLine& line : t->lines)
                    c.texts += line.spans.empty() ? 1 : line.spans.size();
        }
    return c;
}

void NoError(HPDF_STATUS, HPDF_STATUS, void*) {}

// As many text-outs of a typical line on as many letter pages, the regular
// face embedded, compressed, saved.
double BareLibharu(const Counts& c, const std::string& path)
{
    return seconds([&] {
        HPDF_Doc doc = HPDF_New(NoError, nullptr);
        HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
        HPDF_SetCurrentEncoder(doc, "WinAnsiEncoding");
        const char* name = HPDF_LoadTTFontFromFile(doc, rpt::FontFile(rpt::Font{}).c_str(), HPDF_TRUE);
        const HPDF_Font font = HPDF_GetFont(doc, name, "WinAnsiEncoding");
        const std::size_t perPage = c.texts / c.pages;
        for (std::size_t p = 0; p < c.pages; ++p) {
            const HPDF_Page page = HPDF_AddPage(doc);
            HPDF_Page_SetWidth(page, 612);
            HPDF_Page_SetHeight(page, 792);
            HPDF_Page_BeginText(page);
            HPDF_Page_SetFontAndSize(page, font, 8);
            for (std::size_t i = 0; i < perPage; ++i)
                HPDF_Page_TextOut(page, 30 + static_cast<HPDF_REAL>(i % 4) * 140, 760 - static_cast<HPDF_REAL>(i % 70) * 10,
                                  "INGRESOS 1.234.567");
            HPDF_Page_EndText(page);
        }
        HPDF_SaveToFile(doc, path.c_str());
        HPDF_Free(doc);
    });
}

// The prepared report's own objects replayed through libharu's own calls:
// each text line (or span) at its place in its face, size and colour, the
// fills and frames of the boxes, the lines, the underlines and the logo
// (embedded once), one page per page, compressed and saved. This is what
// libharu alone costs for this very document. Everything is converted to
// WinAnsi and to points before the clock starts.
struct BareText {
    int face;  // index into the faces loaded
    float size, x, y;
    rpt::Color color;
    std::string text;
};
struct BarePath {
    bool fill;  // a filled rectangle, else stroked segments
    rpt::Color color;
    float width;
    std::vector<float> xy;  // x, y, w, h for a fill; x1, y1, x2, y2 per segment
};
struct BareImage {
    const rpt::PictureObject* picture;
    float x, y, w, h;
};
using BareOp = std::variant<BareText, BarePath, BareImage>;
struct BarePage {
    float width, height;
    std::vector<BareOp> ops;
};

std::vector<BarePage> Flatten(const rpt::PreparedReport& r, std::vector<std::string>& files)
{
    constexpr float pt = 72.0f / 25.4f;
    const auto faceOf = [&](const rpt::Font& f) {
        const std::string file = rpt::FontFile(f);
        const auto at = std::find(files.begin(), files.end(), file);
        if (at != files.end())
            return static_cast<int>(at - files.begin());
        files.push_back(file);
        return static_cast<int>(files.size() - 1);
    };
    std::vector<BarePage> pages;
    for (const rpt::Page& page : r.pages) {
        BarePage& out = pages.emplace_back(BarePage{static_cast<float>(page.width) * pt, static_cast<float>(page.height) * pt, {}});
        const auto X = [&](double mm) { return static_cast<float>(mm) * pt; };
        const auto Y = [&](double mm) { return static_cast<float>(page.height - mm) * pt; };
        const auto box = [&](const rpt::Rect& b, rpt::Color fill, const rpt::Frame& f) {
            if (fill != rpt::kNoColor)
                out.ops.emplace_back(BarePath{true, fill, 0, {X(b.x), Y(b.y + b.height), X(b.width), X(b.height)}});
            BarePath edges{false, f.color, X(f.width), {}};
            const double right = b.x + b.width, bottom = b.y + b.height;
            const auto edge = [&](bool on, double x1, double y1, double x2, double y2) {
                if (on)
                    edges.xy.insert(edges.xy.end(), {X(x1), Y(y1), X(x2), Y(y2)});
            };
            edge(f.left, b.x, b.y, b.x, bottom);
            edge(f.top, b.x, b.y, right, b.y);
            edge(f.right, right, b.y, right, bottom);
            edge(f.bottom, b.x, bottom, right, bottom);
            if (!edges.xy.empty())
                out.ops.emplace_back(std::move(edges));
        };
        for (const rpt::PageObject& o : page.objects) {
            if (const auto* t = std::get_if<rpt::TextObject>(&o)) {
                box(t->box, t->fill, t->frame);
                const auto add = [&](const rpt::Font& f, double x, double baseline, const std::string& text) {
                    out.ops.emplace_back(BareText{faceOf(f), static_cast<float>(f.size), X(x), Y(baseline), f.color, rpt::ToWinAnsi(text)});
                };
                for (const rpt::TextLine& line : t->lines) {
                    if (line.spans.empty())
                        add(t->font, line.x, line.baseline, line.text);
                    for (const rpt::TextSpan& span : line.spans) {
                        rpt::Font f = t->font;
                        f.bold = span.bold;
                        add(f, span.x, line.baseline, span.text);
                    }
                }
                if (t->font.underline && !t->lines.empty()) {
                    const double size = t->font.size * 25.4 / 72.0;
                    BarePath under{false, t->font.color, X(size * 0.06), {}};
                    for (const rpt::TextLine& line : t->lines)
                        under.xy.insert(under.xy.end(), {X(line.x), Y(line.baseline + size * 0.1), X(line.x + line.width),
                                                         Y(line.baseline + size * 0.1)});
                    out.ops.emplace_back(std::move(under));
                }
            } else if (const auto* l = std::get_if<rpt::LineObject>(&o)) {
                out.ops.emplace_back(BarePath{false, l->color, X(l->width), {X(l->x1), Y(l->y1), X(l->x2), Y(l->y2)}});
            } else if (const auto* b = std::get_if<rpt::RectObject>(&o)) {
                box(b->box, b->fill, b->frame);
            } else if (const auto* p = std::get_if<rpt::PictureObject>(&o)) {
                out.ops.emplace_back(BareImage{p, X(p->box.x), Y(p->box.y + p->box.height), X(p->box.width), X(p->box.height)});
            }
        }
    }
    return pages;
}

float Channel(rpt::Color c, int shift)
{
    return static_cast<float>((c >> shift) & 0xFF) / 255.0f;
}

double BareLibharuReplay(const rpt::PreparedReport& r, const std::string& path)
{
    std::vector<std::string> files;
    const std::vector<BarePage> pages = Flatten(r, files);
    return seconds([&] {
        HPDF_Doc doc = HPDF_New(NoError, nullptr);
        HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
        HPDF_SetCurrentEncoder(doc, "WinAnsiEncoding");
        std::vector<HPDF_Font> fonts;
        for (const std::string& file : files)
            fonts.push_back(HPDF_GetFont(doc, HPDF_LoadTTFontFromFile(doc, file.c_str(), HPDF_TRUE), "WinAnsiEncoding"));
        std::vector<std::pair<const rpt::PictureObject*, HPDF_Image>> images;
        const auto imageOf = [&](const rpt::PictureObject& p) {
            for (const auto& [seen, image] : images)
                if (seen->rgb.SameBuffer(p.rgb))
                    return image;
            const HPDF_Image image = HPDF_LoadRawImageFromMem(doc, p.rgb.data(), static_cast<HPDF_UINT>(p.pixelWidth),
                                                              static_cast<HPDF_UINT>(p.pixelHeight), HPDF_CS_DEVICE_RGB, 8);
            images.emplace_back(&p, image);
            return image;
        };
        for (const BarePage& bare : pages) {
            const HPDF_Page page = HPDF_AddPage(doc);
            HPDF_Page_SetWidth(page, bare.width);
            HPDF_Page_SetHeight(page, bare.height);
            bool inText = false;
            int face = -1;
            float size = 0;
            const auto endText = [&] {
                if (inText)
                    HPDF_Page_EndText(page);
                inText = false;
            };
            for (const BareOp& op : bare.ops) {
                if (const auto* t = std::get_if<BareText>(&op)) {
                    if (!inText) {
                        HPDF_Page_BeginText(page);
                        inText = true;
                        face = -1;
                    }
                    if (t->face != face || t->size != size) {
                        HPDF_Page_SetFontAndSize(page, fonts[static_cast<std::size_t>(t->face)], t->size);
                        face = t->face;
                        size = t->size;
                    }
                    HPDF_Page_SetRGBFill(page, Channel(t->color, 16), Channel(t->color, 8), Channel(t->color, 0));
                    HPDF_Page_TextOut(page, t->x, t->y, t->text.c_str());
                } else if (const auto* p = std::get_if<BarePath>(&op)) {
                    endText();
                    if (p->fill) {
                        HPDF_Page_SetRGBFill(page, Channel(p->color, 16), Channel(p->color, 8), Channel(p->color, 0));
                        HPDF_Page_Rectangle(page, p->xy[0], p->xy[1], p->xy[2], p->xy[3]);
                        HPDF_Page_Fill(page);
                        continue;
                    }
                    HPDF_Page_SetRGBStroke(page, Channel(p->color, 16), Channel(p->color, 8), Channel(p->color, 0));
                    HPDF_Page_SetLineWidth(page, p->width);
                    for (std::size_t i = 0; i + 3 < p->xy.size(); i += 4) {
                        HPDF_Page_MoveTo(page, p->xy[i], p->xy[i + 1]);
                        HPDF_Page_LineTo(page, p->xy[i + 2], p->xy[i + 3]);
                    }
                    HPDF_Page_Stroke(page);
                } else if (const auto* i = std::get_if<BareImage>(&op)) {
                    endText();
                    HPDF_Page_DrawImage(page, imageOf(*i->picture), i->x, i->y, i->w, i->h);
                }
            }
            endText();
        }
        HPDF_SaveToFile(doc, path.c_str());
        HPDF_Free(doc);
    });
}

struct Figures {
    double seconds = 0;
    double peakMiB = 0;
};

// Freed heap is given back first, or a phase would reuse the last one's
// pages without its peak showing.
Figures Measured(const std::function<void()>& work)
{
    ::malloc_trim(0);
    benchmem::ResetPeak();
    const double before = benchmem::CurrentMiB();
    Figures f;
    f.seconds = seconds(work);
    f.peakMiB = benchmem::PeakMiB() - before;
    return f;
}

void Report(Company& c, const char* name, const char* plantilla)
{
    const std::string streamed = (c.folder / (std::string(plantilla) + "-flujo.pdf")).string();
    const std::string whole = (c.folder / (std::string(plantilla) + "-entero.pdf")).string();
    const std::string bare = (c.folder / (std::string(plantilla) + "-libharu.pdf")).string();

    const Figures s = Measured([&] { rpt::EscribirReportePdf(*c.module, plantilla, *c.company, streamed); });
    Counts counts;
    double prepare = 0, write = 0;
    rpt::PreparedReport r;
    const Figures w = Measured([&] {
        prepare = seconds([&] { r = rpt::PrepararReporte(*c.module, plantilla, *c.company); });
        counts = Count(r);
        write = seconds([&] { rpt::ExportPdf(r, whole); });
    });
    const double same = BareLibharuReplay(r, bare);
    r = {};
    const std::uintmax_t sameBytes = std::filesystem::file_size(bare);
    double b = 0;
    const Figures bf = Measured([&] { b = BareLibharu(counts, bare); });
    // What the data module's scrolling costs alone (each contract filters
    // the concept lines), part of every way of preparing.
    TDtmNmQolba& m = *c.module;
    const double walk = seconds([&] {
        for (m.QryNmContr.First(); !m.QryNmContr.Eof(); m.QryNmContr.Next()) {
        }
    });
    const double pages = static_cast<double>(counts.pages);
    std::printf("\n%s: %zu pages, %zu text items, %zu objects\n", name, counts.pages, counts.texts, counts.objects);
    std::printf("  streamed (prepare + write a page at a time) %7.2f s  %8.0f pages/s  peak +%.0f MiB  %.1f MiB file\n",
                s.seconds, pages / s.seconds, s.peakMiB, static_cast<double>(std::filesystem::file_size(streamed)) / 1048576.0);
    std::printf("  whole (prepare %.2f s, write %.2f s)        %7.2f s  %8.0f pages/s  peak +%.0f MiB\n", prepare, write,
                w.seconds, pages / w.seconds, w.peakMiB);
    std::printf("  bare libharu loop                          %7.2f s  %8.0f pages/s  peak +%.0f MiB  %.1f MiB file\n", b,
                pages / b, bf.peakMiB,
                static_cast<double>(std::filesystem::file_size(bare)) / 1048576.0);
    std::printf("  bare libharu, the report's own objects     %7.2f s  %8.0f pages/s                %.1f MiB file\n", same,
                pages / same, static_cast<double>(sameBytes) / 1048576.0);
    std::printf("  walking the contracts alone (the module's detail filter) %.2f s\n", walk);
    std::printf("  ratio streamed / bare, the report's own objects: %.2fx (goal <= 2x); whole's write alone: %.2fx\n",
                s.seconds / same, write / same);
    std::printf("  ratio streamed / bare, one repeated text: %.2fx; whole's write alone: %.2fx\n", s.seconds / b,
                write / b);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int contracts = argc > 1 ? std::atoi(argv[1]) : 20000;
    try {
        Company c(contracts);
        Report(c, "detailed (frxRNmQolba)", "frxRNmQolba");
        Report(c, "summary (frxRNmQolbe)", "frxRNmQolbe");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_report: %s\n", e.what());
        return 1;
    }
    return 0;
}
