// The PDF written a page at a time: the engine hands over each page as it
// completes, the file reads as the one written from the whole report, and
// a failure half-way leaves the target as it was and no temporary behind.

#include "tests/modulereports/NmQolbaReportFixture.h"
#include "ReportTestData.h"

#include "modulereports/NmQolbaReportes.h"
#include "report/PageQueue.h"
#include "report/PdfWriter.h"
#include "report/ReportEngine.h"

#include "platform/Exception.h"
#include "tests/platform/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using rptfx::Contract;
using rptfx::ReportTestData;

// newPagePerRow puts each contract on its own page, so n contracts give n pages, with the
// summary's count on the last. The PAGE# text lets tests tell pages apart, and beforePrint names
// the handler that Engine binds.
constexpr const char* kPerContract = R"json({
  "title": "Por contrato",
  "pageHeader": {"name": "PageHeader1", "height": 6, "objects": [
    {"name": "Pagina", "box": [150, 0, 45, 5], "text": "Página: [PAGE#]", "halign": "right"}]},
  "data": [{"name": "MasterData1", "dataset": "QryNmContr", "height": 6, "newPagePerRow": true,
            "beforePrint": "Master", "outline": "Empleado [QryNmContr.\"COD_EMPL\"]",
    "objects": [{"name": "CodEmpl", "box": [0, 0, 20, 5], "text": "[QryNmContr.\"COD_EMPL\"]"}]}],
  "summary": {"name": "Summary", "height": 6, "objects": [
    {"name": "Count", "box": [0, 0, 100, 6], "text": "Contratos: [COUNT(MasterData1,0)]"}]}
})json";

// Employees count from 101, so contract i belongs to employee 100 + i and lands on page i.
std::vector<Contract> Contracts(int n)
{
    std::vector<Contract> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({100 + i, "1", "Empleado " + std::to_string(i), 1000, 0.5, -10, {}});
    return rows;
}

// What the engine hands over, and when.
struct Recorder final : rpt::PageSink {
    // Pages and the end share one list, so a comparison also checks that the end comes after the
    // pages.
    std::vector<std::string> events;
    std::vector<rpt::OutlineItem> outline;
    void Page(rpt::Page&& page) override { events.push_back(rptfx::TextOf(page, "Pagina")); }
    void Finish(std::vector<rpt::OutlineItem> items, std::string title) override
    {
        outline = std::move(items);
        events.push_back("fin " + title);
    }
};

class PdfWriterTest : public ::testing::Test {
protected:
    // failOnRow: the master's handler raises on that row (from 1); 0 never.
    rpt::ReportEngine Engine(int failOnRow = 0)
    {
        // The engine is given report_ and pointers into data_, so both are members that outlive
        // it. Every call parses into report_ again; the tests finish with one engine before asking
        // for the next.
        report_ = rpt::ReportTemplate::Parse(kPerContract, "prueba.json");
        rpt::ReportBindings b = data_->Bindings();
        // The count lives in the fixture and runs on across engines, so a test that relies on
        // failOnRow must start from rows_ at 0. As the count is raised before the comparison, it
        // is at least 1 and a failOnRow of 0 can't match.
        b.handlers["Master"] = [this, failOnRow](rpt::ReportScript&) {
            if (++rows_ == failOnRow)
                throw plat::Exception("falla provocada");
        };
        return rpt::ReportEngine(report_, std::move(b));
    }

    // Held by pointer so a test can swap in more contracts while the object itself stays put, as
    // its scroll handlers need.
    std::unique_ptr<ReportTestData> data_ = std::make_unique<ReportTestData>(Contracts(4));
    rpt::ReportTemplate report_;
    int rows_ = 0;
    TempFolder folder_;
    std::string target_ = folder_ / "reporte.pdf";
};

TEST_F(PdfWriterTest, EngineHandsOverEachPageInOrderThenTheOutline)
{
    Recorder sink;
    Engine().Prepare(sink);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"Página: 1", "Página: 2", "Página: 3", "Página: 4", "fin Por contrato"}));
    // A second engine prepares the report in memory, and its outline is the reference for the
    // streamed one.
    const rpt::PreparedReport whole = Engine().Prepare();
    ASSERT_EQ(sink.outline.size(), whole.outline.size());
    for (std::size_t i = 0; i < whole.outline.size(); ++i) {
        EXPECT_EQ(sink.outline[i].title, whole.outline[i].title);
        EXPECT_EQ(sink.outline[i].page, whole.outline[i].page);
    }
}

TEST_F(PdfWriterTest, StreamedFileReadsAsTheWholeReportsFile)
{
    // The reference file takes the other path: the whole report is prepared first and then
    // exported.
    rpt::ExportPdf(Engine().Prepare(), folder_ / "entero.pdf");
    {
        // The scope destroys the writer before the tools open the file.
        rpt::PdfWriter writer(target_);
        Engine().Prepare(writer);
    }
    // The slash binds tighter than the plus, so folder_ / "entero.pdf" is joined first and the
    // quotes go around the full path.
    const std::string whole = exportfx::Shell("pdftotext -layout '" + folder_ / "entero.pdf" + "' -");
    // Makes sure that the comparison below isn't between two empty outputs.
    EXPECT_NE(whole.find("Contratos: 4"), std::string::npos);
    EXPECT_EQ(exportfx::Shell("pdftotext -layout '" + target_ + "' -"), whole);
    // Limited to these two lines because others, such as creation times, may differ between the
    // files.
    EXPECT_EQ(exportfx::Shell("pdfinfo '" + target_ + "' | grep -E '^(Pages|Title):'"),
              exportfx::Shell("pdfinfo '" + folder_ / "entero.pdf" + "' | grep -E '^(Pages|Title):'"));
}

// Through the queue, as the batch command writes: more pages than one batch
// of content compressed aside, each compressed and read back in its place.
TEST_F(PdfWriterTest, LongReportThroughTheQueueReadsBackPageByPage)
{
    // Must come before Engine is called, since the bindings take the addresses of the current
    // data's datasets.
    data_ = std::make_unique<ReportTestData>(Contracts(75));
    {
        rpt::PdfWriter writer(target_);
        // Declared after the writer it feeds, so it is destroyed first and its thread is done
        // before the writer goes.
        rpt::PageQueue queue(writer);
        Engine().Prepare(queue);
    }
    // The text goes to /dev/null and the error stream is captured, so any output is a complaint
    // from the reader.
    EXPECT_EQ(exportfx::Shell("pdftotext '" + target_ + "' /dev/null 2>&1"), "") << "the reader complains";
    const std::string text = exportfx::Shell("pdftotext -layout '" + target_ + "' -");
    std::size_t at = 0;
    for (int page = 1; page <= 75; ++page) {
        // The search goes on from the previous page's place, so pages out of order fail. The line
        // break keeps page 1 from matching page 10.
        at = text.find("Página: " + std::to_string(page) + "\n", at);
        ASSERT_NE(at, std::string::npos) << "page " << page;
        // Page 1 must be followed by 101, page 75 by 175.
        EXPECT_NE(text.find(std::to_string(100 + page), at), std::string::npos) << "page " << page;
    }
    EXPECT_NE(text.find("Contratos: 75"), std::string::npos);
    const std::string bytes = TempFolder::Read(target_);
    std::size_t compressed = 0;
    for (std::size_t p = bytes.find("/Filter [ /FlateDecode ]"); p != std::string::npos;
         p = bytes.find("/Filter [ /FlateDecode ]", p + 1))
        ++compressed;
    // A minimum and not an exact count, since other streams of the file, such as fonts, may use
    // the same filter.
    EXPECT_GE(compressed, 75u) << "every page's content compressed";
}

// The target, absent or holding an older report, is left as it was.
TEST_F(PdfWriterTest, FailureHalfWayLeavesTheTargetAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> write;
    };
    // Three ways to stop early: the engine's handler raises, the writer is given bad content, or
    // the caller leaves with an exception. In each the writer is destroyed on the way out without
    // a completed Finish.
    const Case cases[] = {
        {"el manejador falla en el tercer contrato",
         [this](const std::string& path) {
             rpt::PdfWriter writer(path);
             // The case runs twice on the same counter. Without the reset, the second run would
             // start from 3, go on with 4 and not meet row 3, so nothing would be raised.
             rows_ = 0;
             Engine(3).Prepare(writer);
         }},
        {"la segunda página trae una imagen sin sus píxeles",
         [](const std::string& path) {
             rpt::PdfWriter writer(path);
             writer.Page(rpt::Page{215.9, 279.4, {exportfx::Text("A", 10, 10, 50, "Primera")}});
             // A 4 by 4 picture needs 48 bytes and gets 3. It comes second, so the writer has
             // already taken a good page.
             writer.Page(rpt::Page{215.9, 279.4, {rpt::PictureObject{{10, 10, 20, 20}, 4, 4, rpt::Pixels{1, 2, 3}, "Logo"}}});
             writer.Finish({}, "nunca");
         }},
        {"abandonado sin terminar",
         [](const std::string& path) {
             rpt::PdfWriter writer(path);
             writer.Page(rpt::Page{215.9, 279.4, {exportfx::Text("A", 10, 10, 50, "Primera")}});
             // The exception unwinds the writer, which had one page and no Finish.
             throw plat::Exception("el llamador abandona");
         }},
    };
    for (const Case& c : cases) {
        for (const bool existed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (existed ? ", sobre un reporte anterior" : ", sin archivo previo"));
            // The previous case ends with an older report in place, so the target is removed
            // before each round.
            std::filesystem::remove(target_);
            if (existed)
                folder_.Write("reporte.pdf", "anterior");
            EXPECT_THROW(c.write(target_), plat::Exception);
            // The full listing is compared, so a leftover temporary fails the test even when the
            // target is right.
            EXPECT_EQ(exportfx::Entries(folder_.Path()), existed ? std::vector<std::string>{"reporte.pdf"} : std::vector<std::string>{});
            if (existed) {
                EXPECT_EQ(TempFolder::Read(target_), "anterior");
            }
        }
    }
}

// More pages than one array of the PDF library holds (32,767): the page
// tree is split, the file checks clean and every page and bookmark is there.
TEST(PdfWriter, MorePagesThanOneArrayHoldsMakeAValidFile)
{
    // 34,001 pages, so 1,234 fall beyond the first array.
    constexpr int kPages = 32'767 + 1'234;
    TempFolder folder;
    const std::string path = folder / "largo.pdf";
    {
        rpt::PdfWriter writer(path);
        for (int i = 1; i <= kPages; ++i)
            writer.Page(rpt::Page{20, 10, {exportfx::Text("N", 1, 1, 18, std::to_string(i))}});
        // Texts count pages from 1 but outline entries from 0, so the last page is kPages - 1.
        writer.Finish({{"primera", 0, 0, 0}, {"última", kPages - 1, 0, 0}}, "Largo");
    }
    // The pattern also lets through syntax messages from the reader, so the exact match shows that
    // there were none. tr squeezes the padding after the key.
    EXPECT_EQ(exportfx::Shell("pdfinfo '" + path + "' 2>&1 | grep -E '^(Pages|Syntax)' | tr -s ' '"), "Pages: " + std::to_string(kPages) + "\n");
    // The first and last pages and the two on either side of the array's limit. The tool ends a
    // page with a form feed.
    for (const int page : {1, 32'767, 32'768, kPages})
        EXPECT_EQ(exportfx::Shell("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + path + "' - 2>&1"),
                  std::to_string(page) + "\n\n\f");
    // The Poppler checks above have already run by now; the skip leaves out just the qpdf ones.
    if (exportfx::Shell("command -v qpdf").empty())
        GTEST_SKIP() << "qpdf no está instalado: el archivo se revisó solo con poppler";
    // Shell returns what the command prints, so echo turns the exit status into text.
    EXPECT_EQ(exportfx::Shell("qpdf --check '" + path + "' >/dev/null 2>&1; echo $?"), "0\n") << "errors (2) or warnings (3)";
    // This key counts from 1, so outline pages 0 and 34,000 read as 1 and 34,001.
    EXPECT_EQ(exportfx::Shell("qpdf --json --json-key=outlines '" + path + "' | grep -o '\"destpageposfrom1\": [0-9]*' | tr -s ' '"),
              "\"destpageposfrom1\": 1\n\"destpageposfrom1\": " + std::to_string(kPages) + "\n");
}

// A page is in the file once its content is compressed, not kept for the
// end: before Finish, the temporary already holds most of the report.
TEST(PdfWriter, PagesReachTheFileBeforeTheEnd)
{
    TempFolder folder;
    const std::string target = folder / "largo.pdf";
    rpt::PdfWriter writer(target);
    for (int p = 0; p < 3000; ++p) {
        rpt::Page page;
        // 45 lines at 6 mm steps from 10 put the last at 274 mm. The multiplied and wrapped
        // amounts vary from line to line, so the content doesn't shrink to almost nothing: page 0
        // has 0, then 104729, while page 1 starts at 7919.
        for (int line = 0; line < 45; ++line)
            page.objects.emplace_back(exportfx::Text("L", 10, 10 + line * 6, 190,
                                                     "Contrato " + std::to_string(p * 40 + line) + " $ " + std::to_string((p * 7919 + line * 104729) % 1000003)));
        writer.Page(std::move(page));
    }
    // The folder's files are summed so the test needn't know the temporary's name. This has to be
    // read before Finish.
    std::uintmax_t before = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        before += entry.file_size();
    writer.Finish({}, "Largo");
    const std::uintmax_t after = std::filesystem::file_size(target);
    // Half leaves room for what is still in progress and for what can be written just at the end,
    // while a writer that kept its pages in memory would fall far short.
    EXPECT_GT(before, after / 2) << before << " de " << after << " bytes antes de terminar";
    EXPECT_EQ(exportfx::Shell("pdfinfo '" + target + "' | grep -E '^Pages:'"), "Pages:           3000\n");
}

// The file's structure as a strict checker reads it, with every kind of
// object written: pictures, fills, frames, underlines, bold spans, pages of
// other sizes under a second node of the tree and an outline into it.
TEST(PdfWriter, FileIsValidForAStrictChecker)
{
    // Checked first because the main assertion needs qpdf, unlike the long-file test, which has
    // other checks to run before it.
    if (exportfx::Shell("command -v qpdf").empty())
        GTEST_SKIP() << "qpdf no está instalado";
    TempFolder folder;
    const std::string target = folder / "valido.pdf";
    rpt::PreparedReport report = exportfx::Sample();
    // Taken before pages are added, so the totals below follow the sample if it grows.
    const std::size_t sample = report.pages.size();
    // The texts run from 0 to 1099, which is why the last page reads 1099.
    for (int p = 0; p < 1100; ++p)
        report.pages.push_back(rpt::Page{100, 50, {exportfx::Text("N", 5, 5, 50, std::to_string(p))}});
    // The index of the last page, so this bookmark points past the sample's pages to the far end
    // of the tree.
    report.outline.push_back({"Última", static_cast<int>(report.pages.size() - 1), 10, 0});
    rpt::ExportPdf(report, target);
    // qpdf exits 0 only without errors and without warnings.
    EXPECT_EQ(exportfx::Shell("qpdf --check '" + target + "' > /dev/null 2>&1; echo $?"), "0\n")
        << exportfx::Shell("qpdf --check '" + target + "' 2>&1 | head -20");
    EXPECT_EQ(exportfx::Shell("pdfinfo '" + target + "' | grep -E '^Pages:'"),
              "Pages:           " + std::to_string(sample + 1100) + "\n");
    // With a first page and no last one, the tool reads to the end, which here is a single page.
    EXPECT_EQ(exportfx::Shell("pdftotext -f " + std::to_string(sample + 1100) + " '" + target + "' - | head -1"), "1099\n");
}

// The title and the bookmarks are UTF-16 texts: accents and a character
// beyond the 16-bit plane read back as typed, a broken byte as U+FFFD.
TEST(PdfWriter, TitleAndBookmarksReadBackAsTyped)
{
    if (exportfx::Shell("command -v qpdf").empty())
        GTEST_SKIP() << "qpdf no está instalado";
    TempFolder folder;
    const std::string path = folder / "titulo.pdf";
    {
        rpt::PdfWriter writer(path);
        writer.Page(rpt::Page{20, 10, {exportfx::Text("N", 1, 1, 18, "1")}});
        // The four bytes are U+1F4C8, which UTF-16 writes as the pair D83D DCC8. C3 opens a
        // sequence that the text ends before completing, and FF can't occur in UTF-8; each becomes
        // one U+FFFD, the bytes EF BF BD below.
        writer.Finish({{"Año \xF0\x9F\x93\x88", 0, 0, 0}, {"mal \xC3", 0, 0, 0}}, "Nómina \xFF fin");
    }
    EXPECT_EQ(exportfx::Shell("pdfinfo '" + path + "' | grep -E '^Title:' | tr -s ' '"), "Title: Nómina \xEF\xBF\xBD fin\n");
    EXPECT_EQ(exportfx::Shell("qpdf --json --json-key=outlines '" + path + "' | grep -o '\"title\": \"[^\"]*\"'"),
              "\"title\": \"Año \xF0\x9F\x93\x88\"\n\"title\": \"mal \xEF\xBF\xBD\"\n");
}

// Constructing the writer must already fail, so a caller learns of a bad path before it prepares a
// long report.
TEST(PdfWriter, UnusablePlaceFailsBeforeAnyPage)
{
    EXPECT_THROW(rpt::PdfWriter("/no-existe/carpeta/reporte.pdf"), plat::EInOutError);
}

// The data module's two reports over a seeded server, by both paths.
class NmQolbaPdfStreaming : public rptqolba::NmQolbaReportTest {};

TEST_P(NmQolbaPdfStreaming, BatchPathGivesTheSameTextAsThePreviewsPath)
{
    // Fills the data that both templates and both paths read, so it runs once before the loop.
    dm.GenerarDatosReporte();
    for (const char* plantilla : {"frxRNmQolba", "frxRNmQolbe"}) {
        SCOPED_TRACE(plantilla);
        const std::string whole = PdfText(rpt::PrepararReporte(dm, plantilla), plantilla);
        const std::string path = folder + "/" + plantilla + "-flujo.pdf";
        rpt::EscribirReportePdf(dm, plantilla, dm.QryGnEmpre, path);
        // Date and time stamps are replaced by a fixed mark, since the two files are made at
        // different moments.
        const std::string streamed = std::regex_replace(exportfx::Shell("pdftotext -layout '" + path + "' -"),
                                                        std::regex(R"((Fecha|Hora): [0-9/:.\- ]+[0-9])"), "$1: <ahora>");
        // More than one page, so the comparison also covers page breaks.
        EXPECT_GT(Paginas(whole).size(), 1u);
        EXPECT_EQ(streamed, whole);
    }
}

// Runs over SQLite, with the test's suffix taken from the engine's name.
INSTANTIATE_TEST_SUITE_P(Sqlite, NmQolbaPdfStreaming, testing::Values(qolbatest::Motor::Sqlite),
                         qolbatest::NombreMotor);

}  // namespace
