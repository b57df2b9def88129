/*
 * Drives the preview window as a user would, by triggering its actions, sending keys and filling
 * its fields, and checks the page shown, the labels, the geometry and the files written. The
 * fixture opens a ReportPreview with a FakeDialogs in place of real dialogs; a test sets the
 * answers in the shared State before it triggers an action and reads back what was offered or
 * reported. Widgets and actions are found by object name, so renaming one in the preview breaks
 * these tests. Printed files are read with pdftotext and pdfinfo, which must be installed.
 */
#include "report/qt/ReportPreview.h"

#include "report/ReportExports.h"
#include "report/qt/PreviewView.h"

#include "QtTestApp.h"
#include "ReportFixtures.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QSpinBox>
#include <QTreeWidget>

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace rpt;

namespace {

// Answers the preview's questions as a test sets them, and remembers them.
struct FakeDialogs : PreviewDialogs {
    // Held by shared pointer because the preview owns the FakeDialogs. The test keeps its own
    // handle and can change the answers while the window is open.
    struct State {
        QString fileName;        // the answer to a file dialog; empty: cancelled
        QString filterToChoose;  // empty: keep the one proposed
        QStringList offeredFilters;
        QString printToPdf;  // empty: the print dialog is cancelled
        bool landscape = false;
        QString error;
        int printerDialogs = 0;
    };
    explicit FakeDialogs(std::shared_ptr<State> s) : state(std::move(s)) {}

    // The chosen filter arrives holding the proposed one and is overwritten only when the test
    // asks for another, as happens when a user leaves the filter alone.
    QString SaveFileName(QWidget*, const QString&, const QString&, const QStringList& filters,
                         QString& chosenFilter) override
    {
        state->offeredFilters = filters;
        if (!state->filterToChoose.isEmpty())
            chosenFilter = state->filterToChoose;
        return state->fileName;
    }
    QString OpenFileName(QWidget*, const QString&, const QString&) override { return state->fileName; }
    bool ChoosePrinter(QWidget*, QPrinter& printer, int) override
    {
        // Counted before the cancel check, so a cancelled dialog counts too.
        ++state->printerDialogs;
        if (state->printToPdf.isEmpty())
            return false;
        // Sends the output to a PDF file, so printing needs no printer and its result can be read
        // back.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(state->printToPdf);
        return true;
    }
    bool PageSetup(QWidget*, QPrinter& printer) override
    {
        // Sets the orientation and accepts; this dialog has no cancelled answer.
        printer.setPageOrientation(state->landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        return true;
    }
    void ShowError(QWidget*, const QString& message) override { state->error = message; }

    std::shared_ptr<State> state;
};

class ReportPreviewTest : public ::testing::Test {
protected:
    // The application has to exist before the first widget is created.
    void SetUp() override { QtTestApp(); }

    // Replaces the preview of an earlier call, if there was one, while the dialog answers in State
    // stay as they were. A reference kept from the earlier window is no longer valid afterwards.
    ReportPreview& open(PreparedReport report)
    {
        preview = std::make_unique<ReportPreview>(std::move(report), nullptr, std::make_unique<FakeDialogs>(dialogs));
        preview->resize(900, 700);
        preview->show();
        // Lets pending show and layout events run, so that page rectangles and viewport sizes are
        // settled when the test reads them.
        QApplication::processEvents();
        return *preview;
    }
    // The assertion leaves this helper only; it marks the test as failed, but the calling test
    // goes on to its next line.
    void trigger(const char* action) const
    {
        QAction* a = preview->findChild<QAction*>(QLatin1String(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }
    template <class W>
    W& child(const char* name) const
    {
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        W* w = preview->findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return *w;
    }
    QString pageLabel() const { return child<QLabel>("lblPagina").text(); }
    // Counts from 0, while the label and the spin box count from 1: current() == 1 goes with
    // "Página 2".
    int current() const { return preview->View().CurrentPage(); }
    void press(QWidget& target, int key) const
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so the effect can be checked on the next
        // line.
        QApplication::sendEvent(&target, &event);
    }
    bool enabled(const char* action) const { return child<QAction>(action).isEnabled(); }

    std::shared_ptr<FakeDialogs::State> dialogs = std::make_shared<FakeDialogs::State>();
    std::unique_ptr<ReportPreview> preview;
    TempFolder dir;
};

TEST_F(ReportPreviewTest, NavigatorMovesAndSaysWhichPage)
{
    open(fixtures::Report(5));
    EXPECT_EQ(pageLabel(), QStringLiteral("Página 1 de 5"));
    EXPECT_FALSE(enabled("actPrimera"));
    EXPECT_FALSE(enabled("actAnterior"));

    trigger("actSiguiente");
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(pageLabel(), QStringLiteral("Página 2 de 5"));
    EXPECT_EQ(child<QSpinBox>("EdtPagina").value(), 2);

    trigger("actUltima");
    EXPECT_EQ(pageLabel(), QStringLiteral("Página 5 de 5"));
    EXPECT_FALSE(enabled("actSiguiente"));
    EXPECT_FALSE(enabled("actUltima"));
    EXPECT_TRUE(enabled("actPrimera"));

    // The spin box counts from 1, so 3 is the page with index 2.
    child<QSpinBox>("EdtPagina").setValue(3);
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(preview->View().PageRect(2).top(), PreviewView::kGap) << "the page's top at the window's top";

    trigger("actAnterior");
    EXPECT_EQ(current(), 1);
    trigger("actPrimera");
    EXPECT_EQ(current(), 0);
}

TEST_F(ReportPreviewTest, PageKeysMoveByPage)
{
    open(fixtures::Report(5));
    PreviewView& view = preview->View();
    press(view, Qt::Key_PageDown);
    press(view, Qt::Key_PageDown);
    EXPECT_EQ(current(), 2);
    press(view, Qt::Key_PageUp);
    EXPECT_EQ(current(), 1);
    press(view, Qt::Key_End);
    EXPECT_EQ(pageLabel(), QStringLiteral("Página 5 de 5"));
    press(view, Qt::Key_Home);
    EXPECT_EQ(current(), 0);
}

TEST_F(ReportPreviewTest, ScrollingMakesTheMostVisiblePageCurrent)
{
    open(fixtures::Report(5));
    PreviewView& view = preview->View();
    // Taken before any scrolling, as the reference for the shift expected below.
    const QRect second = view.PageRect(1);
    press(view, Qt::Key_Down);  // a small scroll keeps the first page
    EXPECT_EQ(current(), 0);
    view.GoToPage(0, 279.4 * 0.8);  // four fifths down the first page: the second shows more
    // GoToPage also takes a distance down the page in mm. 279.4 * 0.8 is about 223.5 mm, turned
    // into pixels and rounded to the nearest, and the second page must have moved up by just that
    // much.
    EXPECT_EQ(view.PageRect(1).top(), second.top() - static_cast<int>(279.4 * 0.8 * view.PixelsPerMm() + 0.5));
    // One more small scroll by key: now the second page fills more of the window than the last
    // fifth of the first, and becomes current.
    press(view, Qt::Key_Down);
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(pageLabel(), QStringLiteral("Página 2 de 5"));
}

TEST_F(ReportPreviewTest, StartsAtRealSizeAndZoomsByStepsAndFits)
{
    open(fixtures::Report(3));
    PreviewView& view = preview->View();
    // A letter page is 215.9 mm wide, that is 8.5 inches; at 96 dots per inch this would be 816
    // pixels.
    const int realWidth = qRound(215.9 * view.logicalDpiX() / 25.4);
    EXPECT_EQ(view.PageRect(0).width(), realWidth);
    EXPECT_EQ(child<QLabel>("lblZoom").text(), QStringLiteral("100 %"));

    trigger("actAcercar");
    EXPECT_EQ(child<QLabel>("lblZoom").text(), QStringLiteral("125 %"));
    EXPECT_NEAR(view.PageRect(0).width(), realWidth * 1.25, 1);
    // Back to 100 % first, so the step down is measured from there and gives 75 % instead of
    // undoing the step to 125 %.
    trigger("actZoom100");
    trigger("actAlejar");
    EXPECT_EQ(child<QLabel>("lblZoom").text(), QStringLiteral("75 %"));
    EXPECT_NEAR(view.PageRect(0).width(), realWidth * 0.75, 1);

    trigger("actAnchoPagina");
    EXPECT_NEAR(view.PageRect(0).width(), view.viewport()->width() - 2 * PreviewView::kGap, 2);
    // The action is not triggered again: the fit has to stay in force and follow the new width by
    // itself.
    preview->resize(1200, 700);
    QApplication::processEvents();
    EXPECT_NEAR(view.PageRect(0).width(), view.viewport()->width() - 2 * PreviewView::kGap, 2)
        << "page width follows the window";

    trigger("actPaginaCompleta");
    // Two bounds together: the page may not be taller than the space between the gaps, save for a
    // pixel of rounding, and the next check keeps it from being much smaller.
    EXPECT_LE(view.PageRect(0).height(), view.viewport()->height() - 2 * PreviewView::kGap + 1);
    EXPECT_NEAR(view.PageRect(0).height(), view.viewport()->height() - 2 * PreviewView::kGap, 2);
}

TEST_F(ReportPreviewTest, ZoomKeepsTheCurrentPage)
{
    open(fixtures::Report(6));
    trigger("actUltima");
    trigger("actAnterior");
    trigger("actAcercar");
    trigger("actAcercar");
    // Last of six is index 5, one back is 4. The two zoom steps change the page heights above it,
    // so the scroll position has to be worked out again to keep its top at the gap.
    EXPECT_EQ(current(), 4);
    EXPECT_EQ(preview->View().PageRect(4).top(), PreviewView::kGap);
}

TEST_F(ReportPreviewTest, FindGoesToThePageOfTheTextAndSaysWhenThereIsNone)
{
    open(fixtures::Report(5));
    trigger("actBuscar");
    EXPECT_TRUE(child<QWidget>("PnlBuscar").isVisible());
    QLineEdit& text = child<QLineEdit>("EdtBuscar");
    // The case differs from the page's "Total Ingresos" on purpose: the search must ignore it.
    text.setText(QStringLiteral("TOTAL ingresos"));
    trigger("actBuscarSiguiente");
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(pageLabel(), QStringLiteral("Página 3 de 5"));
    EXPECT_TRUE(child<QLabel>("lblBuscar").text().isEmpty());

    // This word is on all five pages, so the hits show the order of the search: page index 2
    // itself, then 3, then back over 2 to 1.
    text.setText(QStringLiteral("hoja"));
    trigger("actBuscarSiguiente");
    EXPECT_EQ(current(), 2) << "a new text starts on the current page";
    trigger("actBuscarSiguiente");
    EXPECT_EQ(current(), 3);
    trigger("actBuscarAnterior");
    trigger("actBuscarAnterior");
    EXPECT_EQ(current(), 1);

    text.setText(QStringLiteral("Egresos"));
    trigger("actBuscarSiguiente");
    EXPECT_EQ(child<QLabel>("lblBuscar").text(), QStringLiteral("No se encontró el texto."));
    // A search without a hit leaves the page where it was.
    EXPECT_EQ(current(), 1);
}

TEST_F(ReportPreviewTest, FoundTextIsMarkedOnThePage)
{
    PreparedReport report = fixtures::Report(2);
    open(report);
    PreviewView& view = preview->View();
    // Taken before the search, to show that the pixel tested below is plain white without the
    // mark.
    const QImage before = view.viewport()->grab().toImage();
    child<QLineEdit>("EdtBuscar").setText(QStringLiteral("Hoja 1"));
    trigger("actBuscarSiguiente");
    QApplication::processEvents();
    const QImage after = view.viewport()->grab().toImage();
    // Under the "H", between the baseline and the font's descent: the mark, not a glyph.
    const QRect page = view.PageRect(0);
    // The text starts at x = 20 with its baseline at 20 mm, so the point lies 0.5 mm to the right
    // of the start and 0.3 mm under the baseline.
    const int x = page.left() + static_cast<int>(20.5 * view.PixelsPerMm());
    const int y = page.top() + static_cast<int>(20.3 * view.PixelsPerMm());
    EXPECT_EQ(before.pixelColor(x, y), QColor(Qt::white));
    EXPECT_NE(after.pixelColor(x, y), QColor(Qt::white));
    EXPECT_GT(after.pixelColor(x, y).red(), after.pixelColor(x, y).blue()) << "an orange mark";
}

TEST_F(ReportPreviewTest, OutlineShowsTheTreeAndAClickGoesToItsPage)
{
    PreparedReport report = fixtures::Report(6);
    // The second value is the page, counted from 0, and the last one the depth: "Conceptos" with 1
    // hangs under the entry before it, "Empleado 2".
    report.outline = {{"Empleado 1", 0, 0, 0}, {"Empleado 2", 3, 0, 0}, {"Conceptos", 4, 0, 1}};
    open(report);
    QTreeWidget& tree = child<QTreeWidget>("trvIndice");
    EXPECT_TRUE(tree.isVisible());
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* second = tree.topLevelItem(1);
    EXPECT_EQ(second->text(0), QStringLiteral("Empleado 2"));
    ASSERT_EQ(second->childCount(), 1);

    // Emits the tree's own signal instead of imitating a mouse click, so the test doesn't depend
    // on where the item is painted.
    emit tree.itemClicked(second->child(0), 0);
    EXPECT_EQ(current(), 4);
    emit tree.itemClicked(second, 0);
    EXPECT_EQ(pageLabel(), QStringLiteral("Página 4 de 6"));

    trigger("actIndice");
    EXPECT_FALSE(tree.isVisible());
}

TEST_F(ReportPreviewTest, NoOutlineNoPanel)
{
    open(fixtures::Report(2));
    EXPECT_FALSE(child<QTreeWidget>("trvIndice").isVisible());
    EXPECT_FALSE(enabled("actIndice"));
}

TEST_F(ReportPreviewTest, PrintsThroughTheDialogAndNotWhenCancelled)
{
    open(fixtures::Report(3));
    // No PDF path is set yet, so the dialog answers as cancelled; the count shows that it was
    // asked once.
    trigger("actImprimir");
    EXPECT_EQ(dialogs->printerDialogs, 1);

    const QString pdf = QString::fromStdString(dir / "impreso.pdf");
    dialogs->printToPdf = pdf;
    trigger("actImprimir");
    // The dash makes pdftotext write to standard output. Finding the first and the last heading
    // shows that the print runs from page 1 to page 3.
    const std::string text = exportfx::Shell("pdftotext '" + pdf.toStdString() + "' -");
    EXPECT_NE(text.find("Hoja 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Hoja 3"), std::string::npos);
    EXPECT_TRUE(dialogs->error.isEmpty()) << dialogs->error.toStdString();
}

TEST_F(ReportPreviewTest, PageSetupChangesOnlyThePrinting)
{
    open(fixtures::Report(1));
    const int width = preview->View().PageRect(0).width();
    dialogs->landscape = true;
    trigger("actConfigurarPagina");
    // The view keeps the report's own page size; the orientation belongs to the printer.
    EXPECT_EQ(preview->View().PageRect(0).width(), width);

    const std::string pdf = dir / "apaisado.pdf";
    dialogs->printToPdf = QString::fromStdString(pdf);
    trigger("actImprimir");
    // Letter on its side: 11 x 8.5 inches at 72 points each are 792 x 612.
    EXPECT_NE(exportfx::Shell("pdfinfo '" + pdf + "'").find("792 x 612 pts"), std::string::npos);
    EXPECT_NE(exportfx::Shell("pdftotext '" + pdf + "' -").find("Hoja 1"), std::string::npos)
        << "the page scaled onto the sheet";
}

TEST_F(ReportPreviewTest, SavesAndOpensPreparedReports)
{
    PreparedReport other = fixtures::Report(7);
    other.title = "Otro";
    SavePrepared(other, dir / "otro.vrp");
    open(fixtures::Report(2));

    // Given without a suffix, so the preview has to add .vrp.
    dialogs->fileName = QString::fromStdString(dir / "guardado");
    trigger("actGuardar");
    EXPECT_EQ(dialogs->offeredFilters, QStringList{QStringLiteral("Reporte preparado (*.vrp)")});
    ASSERT_TRUE(std::filesystem::exists(dir / "guardado.vrp")) << "the suffix is added";
    EXPECT_EQ(LoadPrepared(dir / "guardado.vrp").pages.size(), 2U);

    // Leaves the first page, so the label after opening shows that the new report starts again at
    // page 1.
    trigger("actSiguiente");
    dialogs->fileName = QString::fromStdString(dir / "otro.vrp");
    trigger("actAbrir");
    EXPECT_EQ(preview->Report().title, "Otro");
    EXPECT_EQ(pageLabel(), QStringLiteral("Página 1 de 7"));
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Vista previa - Otro (Página 1 de 7)"));
    EXPECT_TRUE(dialogs->error.isEmpty()) << dialogs->error.toStdString();
}

TEST_F(ReportPreviewTest, AFileThatIsNotAPreparedReportIsShownAsAnErrorAndChangesNothing)
{
    std::ofstream(dir / "ajeno.vrp") << "no soy un reporte";
    open(fixtures::Report(2));
    dialogs->fileName = QString::fromStdString(dir / "ajeno.vrp");
    trigger("actAbrir");
    EXPECT_TRUE(dialogs->error.contains(QStringLiteral("no es un reporte preparado"))) << dialogs->error.toStdString();
    // The file is turned down before the open report is replaced: pages and label are still the
    // old ones.
    EXPECT_EQ(preview->Report().pages.size(), 2U);
    EXPECT_EQ(pageLabel(), QStringLiteral("Página 1 de 2"));
}

TEST_F(ReportPreviewTest, CancelledFileDialogsDoNothing)
{
    open(fixtures::Report(2));
    // The file name in State is still empty, which stands for a cancelled dialog, so neither an
    // error nor another report may follow.
    for (const char* action : {"actGuardar", "actAbrir", "actExportar", "actExportarPDF"}) {
        SCOPED_TRACE(action);
        trigger(action);
        EXPECT_TRUE(dialogs->error.isEmpty());
        EXPECT_EQ(preview->Report().pages.size(), 2U);
    }
}

TEST_F(ReportPreviewTest, ExportsInTheFormatChosenOverwritingWithoutAsking)
{
    open(fixtures::Report(2));
    // The rows run in order in one folder and build on each other: the last one writes b.PDF.rtf
    // again over the file of the row before. An extension typed by the user decides the format in
    // the general export, whatever its case, while a quick export keeps its own format and appends
    // its suffix to a foreign one, so a.rtf becomes a.rtf.pdf.
    const struct {
        const char* name;
        const char* action;
        const char* fileName;
        const char* filter;  // "": the one proposed
        const char* written;
        const char* startsWith;
    } cases[] = {
        {"el filtro elegido pone la extensión", "actExportar", "a", "Texto enriquecido (*.rtf)", "a.rtf", "{\\rtf"},
        {"la extensión escrita manda sobre el filtro", "actExportar", "b.PDF", "Libro de Excel (*.xlsx)", "b.PDF",
         "%PDF"},
        {"exportación rápida a Excel", "actExportarExcel", "c", "", "c.xlsx", "PK"},
        {"otra extensión no engaña", "actExportarPDF", "a.rtf", "", "a.rtf.pdf", "%PDF"},
        {"un archivo que ya existe se reemplaza", "actExportarRTF", "b.PDF", "", "b.PDF.rtf", "{\\rtf"},
        {"y otra vez", "actExportarRTF", "b.PDF.rtf", "", "b.PDF.rtf", "{\\rtf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->fileName = QString::fromStdString(dir / c.fileName);
        // An empty filter makes FakeDialogs keep the one proposed.
        dialogs->filterToChoose = QString::fromUtf8(c.filter);
        trigger(c.action);
        std::ifstream written(dir / c.written, std::ios::binary);
        // Five bytes hold the longest signature in the table, and shorter ones compare just their
        // own length. If the file is missing the bytes stay zero and the comparison fails.
        std::string head(5, '\0');
        written.read(head.data(), 5);
        EXPECT_EQ(head.substr(0, std::string(c.startsWith).size()), c.startsWith);
        EXPECT_TRUE(dialogs->error.isEmpty()) << dialogs->error.toStdString();
    }
    // Refers to the last row, a quick export to RTF.
    EXPECT_EQ(dialogs->offeredFilters, QStringList{QStringLiteral("Texto enriquecido (*.rtf)")})
        << "quick export offers its format only";
}

TEST_F(ReportPreviewTest, AnExportThatFailsIsShownAsAnError)
{
    open(fixtures::Report(1));
    dialogs->fileName = QStringLiteral("/no-such-dir/x.pdf");
    trigger("actExportarPDF");
    // The message has to name the file that could not be written.
    EXPECT_TRUE(dialogs->error.contains(QStringLiteral("/no-such-dir/x.pdf"))) << dialogs->error.toStdString();
}

TEST_F(ReportPreviewTest, EscapeCloses)
{
    open(fixtures::Report(1));
    press(*preview, Qt::Key_Escape);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(preview->result(), QDialog::Rejected);
}

// The scroll bar counts pixels in an int: six hundred thousand letter
// pages at 400 % would pass its reach, so the zoom stops below it and
// every page, the last one too, can still be brought to the top.
TEST_F(ReportPreviewTest, AReportTallerThanTheScrollBarsReachStillReachesItsLastPage)
{
    // At 96 dots per inch and 400 % a letter page is 4,224 pixels high. 100,000 of them make about
    // 422 million, which an int holds; 600,000 make about 2,534 million, past its limit of
    // 2,147,483,647.
    for (const int pages : {100'000, 600'000}) {
        SCOPED_TRACE(std::to_string(pages) + " páginas");
        PreparedReport report;
        report.pages.resize(static_cast<std::size_t>(pages));
        report.pages.back().objects.emplace_back(fixtures::Report(1).pages[0].objects.front());
        open(std::move(report));
        PreviewView& view = preview->View();
        // Asks for more steps than a short report needs to get from 100 % to the largest zoom, so
        // the limit is what stops it.
        for (int i = 0; i < 10; ++i)
            trigger("actAcercar");
        EXPECT_LE(view.Zoom(), PreviewView::kMaxZoom);
        trigger("actUltima");
        EXPECT_EQ(pageLabel(), QStringLiteral("Página %1 de %1").arg(pages));
        EXPECT_EQ(child<QSpinBox>("EdtPagina").maximum(), pages);
        EXPECT_EQ(view.PageRect(pages - 1).top(), PreviewView::kGap) << "zoom " << view.Zoom();
        // The spin box counts from 1, so pages / 2 shows the page with index pages / 2 - 1.
        child<QSpinBox>("EdtPagina").setValue(pages / 2);
        EXPECT_EQ(view.PageRect(pages / 2 - 1).top(), PreviewView::kGap);
    }
    // After the loop the fixture still holds the window with 600,000 pages.
    EXPECT_LT(preview->View().Zoom(), PreviewView::kMaxZoom) << "600,000 pages do not fit at 400 %";
}

TEST_F(ReportPreviewTest, AnEmptyReportShowsNoPage)
{
    open(PreparedReport{});
    EXPECT_EQ(pageLabel(), QStringLiteral("Página 0 de 0"));
    EXPECT_FALSE(enabled("actSiguiente"));
    // Going to the last page and searching must both cope with there being no page.
    trigger("actUltima");
    child<QLineEdit>("EdtBuscar").setText(QStringLiteral("x"));
    trigger("actBuscarSiguiente");
    EXPECT_EQ(child<QLabel>("lblBuscar").text(), QStringLiteral("No se encontró el texto."));
}

TEST_F(ReportPreviewTest, AViewWithoutAReportPaintsOnlyItsBackground)
{
    PreviewView view;
    view.resize(300, 200);
    const QImage image = view.viewport()->grab().toImage();
    EXPECT_EQ(view.PageCount(), 0);
    EXPECT_NE(image.pixelColor(50, 50), QColor(Qt::white));
}

TEST_F(ReportPreviewTest, ALongReportReachesItsLastPage)
{
    PreparedReport report;
    report.pages.resize(20000);
    report.pages.back().objects.emplace_back(fixtures::Text(20, 20, "Hoja 20000"));
    open(std::move(report));
    trigger("actAcercar");
    trigger("actAcercar");
    trigger("actUltima");
    EXPECT_EQ(pageLabel(), QStringLiteral("Página 20000 de 20000"));
    const QRect last = preview->View().PageRect(19999);
    // Together the two checks say that some part of the last page lies inside the viewport.
    EXPECT_GT(last.bottom(), 0);
    EXPECT_LT(last.top(), preview->View().viewport()->height());
}

TEST_F(ReportPreviewTest, ACallersActionGetsThePageShownAndItsErrorsAreShown)
{
    open(fixtures::Report(3));
    std::vector<int> paginas;
    // The callback gets the page counted from 0. It notes the page before it throws, so both calls
    // are in the list, and the exception must reach ShowError instead of leaving trigger().
    preview->AddAction("actPropia", QStringLiteral("Propia"), [&paginas](int pagina) {
        paginas.push_back(pagina);
        if (pagina == 2)
            throw plat::Exception("La página 3 no es la de un contrato");
    });
    trigger("actSiguiente");
    trigger("actPropia");
    trigger("actUltima");
    trigger("actPropia");
    EXPECT_EQ(paginas, (std::vector<int>{1, 2}));
    EXPECT_EQ(dialogs->error, QStringLiteral("La página 3 no es la de un contrato"));
}

}  // namespace
