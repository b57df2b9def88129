/*
 * A dialog that owns a prepared report and lets the reader browse, search, print, save and export
 * it. The view holds the current page and zoom: the navigator, outline and search ask it to move,
 * and its signals come back to showPage and showZoom, which refresh the labels, buttons and title.
 * The view keeps a pointer to report_, so showReport must follow at once whenever report_ is
 * replaced. File and print work, and the callbacks added by callers, run inside guarded, which
 * turns a standard exception into an error message.
 */
#include "report/qt/ReportPreview.h"

#include "report/ReportExports.h"
#include "report/qt/PreviewView.h"
#include "report/qt/ReportPrinter.h"
#include "report/qt/StandardPreviewDialogs.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProgressDialog>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <exception>
#include <string>
#include <vector>

namespace rpt {

namespace {

// One row of the export table. key is what Export is asked for, caption the text in the quick menu
// and the end of its action's object name, filter the entry in the file dialog. suffix has no dot,
// because withSuffix and proposedName add it.
struct ExportFormat {
    const char* key;
    const char* caption;
    const char* filter;
    const char* suffix;
    void (*write)(const PreparedReport&, const std::string&);
};

// The order here is the order in the quick menu and in the file dialog, and the first row offered
// gives the proposed suffix.
const std::array<ExportFormat, 3> kFormats{{
    {"pdf", "PDF", "Documento PDF (*.pdf)", "pdf", &ExportPdf},
    {"rtf", "RTF", "Texto enriquecido (*.rtf)", "rtf", &ExportRtf},
    {"xlsx", "Excel", "Libro de Excel (*.xlsx)", "xlsx", &ExportXlsx},
}};

const char* const kPreparedFilter = "Reporte preparado (*.vrp)";
const char* const kPreparedSuffix = "vrp";

// Qt keeps the roles below UserRole for itself, so these two do not disturb the item's text or
// icon.
constexpr int kOutlinePage = Qt::UserRole;
constexpr int kOutlineY = Qt::UserRole + 1;

// The wait cursor while a file is written or read, whatever happens.
class WaitCursor {
public:
    // Qt stacks override cursors, so each one set needs exactly one restore; this is also why
    // copies are forbidden.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// "a" and "a.rtf" exported to PDF become "a.pdf" and "a.rtf.pdf": a file
// never carries a suffix that belies its contents.
QString withSuffix(const QString& name, const char* suffix)
{
    // Case is ignored, so "A.PDF" is kept as it is and does not become "A.PDF.pdf".
    return QFileInfo(name).suffix().compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0
               ? name
               : name + QLatin1Char('.') + QLatin1String(suffix);
}

QString proposedName(const PreparedReport& report, const char* suffix)
{
    QString base = QString::fromStdString(report.title).trimmed();
    // A slash in the title would be read as a folder: "A/B" is proposed as "A-B.pdf". A title that
    // is empty or only spaces falls back to a fixed name.
    base.replace(QLatin1Char('/'), QLatin1Char('-'));
    return (base.isEmpty() ? QStringLiteral("Reporte") : base) + QLatin1Char('.') + QLatin1String(suffix);
}

// The format of a name's own suffix among those offered, else the filter's.
const ExportFormat& formatFor(const QString& name, const QString& filter,
                              const std::vector<const ExportFormat*>& offered)
{
    // A suffix the user typed wins over the filter: with all formats offered, "x.rtf" under the
    // PDF filter is written as RTF, while plain "x" follows the filter.
    const QString suffix = QFileInfo(name).suffix().toLower();
    for (const ExportFormat* f : offered)
        if (suffix == QLatin1String(f->suffix))
            return *f;
    for (const ExportFormat* f : offered)
        if (filter == QLatin1String(f->filter))
            return *f;
    // Needs at least one format in offered; Export returns before this call when there is none.
    return *offered.front();
}

}  // namespace

// Takes the report over, and uses the standard dialogs unless the caller passes its own. finder_
// is built from report_, and members are initialised in the order of the class, so report_ must be
// declared before it.
ReportPreview::ReportPreview(PreparedReport report, QWidget* parent, std::unique_ptr<PreviewDialogs> dialogs)
    : QDialog(parent),
      report_(std::move(report)),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<StandardPreviewDialogs>()),
      finder_(report_)
{
    setObjectName(QStringLiteral("frmVistaPrevia"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1000, 800);

    // The view and the outline come before the toolbar, because addZoomTools and addViewTools
    // connect actions to them.
    view_ = new PreviewView(this);
    view_->setObjectName(QStringLiteral("vistaPaginas"));
    outline_ = new QTreeWidget(this);
    outline_->setObjectName(QStringLiteral("trvIndice"));
    outline_->setHeaderHidden(true);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(outline_);
    splitter->addWidget(view_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 800});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The three builders also create the labels, actions and fields that showReport and showPage
    // write to, so all must have run before showReport.
    layout->addWidget(buildToolbar());
    layout->addWidget(splitter, 1);
    layout->addWidget(buildFindBar());
    layout->addWidget(buildNavigator());

    connect(view_, &PreviewView::CurrentPageChanged, this, &ReportPreview::showPage);
    connect(view_, &PreviewView::ZoomChanged, this, &ReportPreview::showZoom);
    // A double click can raise both signals. The second jump goes to the same place, so it does no
    // harm.
    connect(outline_, &QTreeWidget::itemClicked, this, &ReportPreview::goToOutline);
    connect(outline_, &QTreeWidget::itemActivated, this, &ReportPreview::goToOutline);

    showReport();
    // The view signals only changes of zoom, so the label gets its first text here.
    showZoom(view_->Zoom());
    view_->setFocus();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::Print()
{
    guarded([this] {
        // The same printer serves each job and the page setup, so choices made in one carry over
        // to the next.
        QPrinter& target = printer();
        target.setDocName(QString::fromStdString(report_.title));
        if (!dialogs_->ChoosePrinter(this, target, static_cast<int>(report_.pages.size())))
            return;
        QProgressDialog progress(QStringLiteral("Imprimiendo..."), QStringLiteral("Cancelar"), 0,
                                 static_cast<int>(report_.pages.size()), this);
        progress.setObjectName(QStringLiteral("frmImprimiendo"));
        progress.setWindowTitle(QStringLiteral("Imprimir"));
        // For a modal progress dialog setValue also processes events, which is how a click on
        // Cancel gets noticed while the job runs. The modality keeps the user from opening another
        // report in this window meanwhile.
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);  // a short job shows nothing
        // The callback answers false once Cancel has been pressed. The total it receives replaces
        // the page count as the maximum, so the bar follows what is really being printed.
        ReportPrinter::Print(report_, target, view_->CurrentPage(), [&progress](int printed, int total) {
            progress.setMaximum(total);
            progress.setLabelText(QStringLiteral("Imprimiendo página %1 de %2").arg(printed).arg(total));
            progress.setValue(printed);
            return !progress.wasCanceled();
        });
    });
}

void ReportPreview::Open()
{
    guarded([this] {
        const QString name =
            dialogs_->OpenFileName(this, QStringLiteral("Abrir reporte preparado"), QLatin1String(kPreparedFilter));
        // An empty name means that the dialog was cancelled, here as in Save and Export.
        if (name.isEmpty())
            return;
        // Lives inside the guarded work, so when loading throws, the normal cursor is back before
        // the error message appears.
        WaitCursor wait;
        // If loading throws, the assignment does not take place and the present report stays on
        // show. Once it succeeds, the view's page heights still belong to the former report until
        // showReport runs.
        report_ = LoadPrepared(name.toStdString());
        showReport();
    });
}

void ReportPreview::Save()
{
    guarded([this] {
        QString filter = QLatin1String(kPreparedFilter);
        const QString name = dialogs_->SaveFileName(this, QStringLiteral("Guardar reporte preparado"),
                                                    proposedName(report_, kPreparedSuffix), {filter}, filter);
        if (name.isEmpty())
            return;
        WaitCursor wait;
        // The suffix is added to any other name: "a.b" is saved as "a.b.vrp".
        SavePrepared(report_, withSuffix(name, kPreparedSuffix).toStdString());
    });
}

void ReportPreview::Export(const QString& format)
{
    guarded([this, &format] {
        std::vector<const ExportFormat*> offered;
        QStringList filters;
        for (const ExportFormat& f : kFormats) {
            // An empty format offers the whole table, and a key such as "rtf" just its own row. An
            // unknown key offers nothing, and the export ends without a message.
            if (format.isEmpty() || format == QLatin1String(f.key)) {
                offered.push_back(&f);
                filters << QLatin1String(f.filter);
            }
        }
        if (offered.empty())
            return;
        QString filter = filters.front();
        const QString name = dialogs_->SaveFileName(this, QStringLiteral("Exportar"),
                                                    proposedName(report_, offered.front()->suffix), filters, filter);
        if (name.isEmpty())
            return;
        // With a single format offered, that one is used whatever the name says: "x.rtf" in a
        // quick PDF export matches no suffix on offer and is written as "x.rtf.pdf".
        const ExportFormat& chosen = formatFor(name, filter, offered);
        WaitCursor wait;
        chosen.write(report_, withSuffix(name, chosen.suffix).toStdString());
    });
}

void ReportPreview::FindNext()
{
    find(true);
}

void ReportPreview::FindPrevious()
{
    find(false);
}

void ReportPreview::PageSetup()
{
    // Works on the printer that Print uses, so the settings apply to later jobs.
    guarded([this] { dialogs_->PageSetup(this, printer()); });
}

QToolBar* ReportPreview::buildToolbar()
{
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("tlbVistaPrevia"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addFileTools();
    toolbar_->addSeparator();
    addZoomTools();
    toolbar_->addSeparator();
    addViewTools();
    toolbar_->addSeparator();
    // Kept in a member because AddAction inserts in front of it; the toolbar must therefore be
    // built before any action is added.
    closeAction_ = newAction("actCerrar", QStringLiteral("Cerrar"), QStringLiteral("Cerrar la vista previa (Esc)"));
    connect(closeAction_, &QAction::triggered, this, &QDialog::reject);
    toolbar_->addAction(closeAction_);
    return toolbar_;
}

QAction* ReportPreview::AddAction(const char* name, const QString& text, std::function<void(int page)> action)
{
    QAction* added = newAction(name, text, text);
    // The callback is moved into the connection and lives as long as it. It gets the page that is
    // current when the action is triggered, counted from 0, and its exceptions are shown like
    // those of the built-in actions.
    connect(added, &QAction::triggered, this, [this, action = std::move(action)] {
        guarded([&] { action(view_->CurrentPage()); });
    });
    // Inserting before Close keeps Close last, and leaves the added actions in the order of the
    // calls.
    toolbar_->insertAction(closeAction_, added);
    return added;
}

void ReportPreview::addFileTools()
{
    QAction* print = newAction("actImprimir", QStringLiteral("Imprimir"), QStringLiteral("Imprimir el reporte"),
                               QKeySequence::Print);
    connect(print, &QAction::triggered, this, &ReportPreview::Print);
    toolbar_->addAction(print);
    toolbar_->addSeparator();
    QAction* open = newAction("actAbrir", QStringLiteral("Abrir"), QStringLiteral("Abrir un reporte preparado"),
                              QKeySequence::Open);
    connect(open, &QAction::triggered, this, &ReportPreview::Open);
    QAction* save = newAction("actGuardar", QStringLiteral("Guardar"),
                              QStringLiteral("Guardar el reporte preparado"), QKeySequence::Save);
    connect(save, &QAction::triggered, this, &ReportPreview::Save);
    QAction* exportAll = newAction("actExportar", QStringLiteral("Exportar"),
                                   QStringLiteral("Exportar a PDF, RTF o Excel"));
    // The lambda drops the checked flag that triggered carries and calls Export with its default
    // argument.
    connect(exportAll, &QAction::triggered, this, [this] { Export(); });
    toolbar_->addActions({open, save, exportAll});

    auto* quick = new QMenu(this);
    quick->setObjectName(QStringLiteral("mnuExportacionRapida"));
    for (const ExportFormat& f : kFormats) {
        QAction* action = quick->addAction(QLatin1String(f.caption));
        action->setObjectName(QStringLiteral("actExportar") + QLatin1String(f.caption));
        // The key is captured by value, so each menu entry keeps its own and asks Export for just
        // that format.
        const QString key = QLatin1String(f.key);
        connect(action, &QAction::triggered, this, [this, key] { Export(key); });
    }
    toolbar_->addWidget(menuButton("btnExportacionRapida", QStringLiteral("Exportación rápida"),
                                   QStringLiteral("Exportar a un formato sin elegirlo en el diálogo"), quick));
}

void ReportPreview::addZoomTools()
{
    QAction* zoomOut =
        newAction("actAlejar", QStringLiteral("Alejar"), QStringLiteral("Alejar"), QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, view_, &PreviewView::ZoomOut);
    QAction* zoomIn =
        newAction("actAcercar", QStringLiteral("Acercar"), QStringLiteral("Acercar"), QKeySequence::ZoomIn);
    connect(zoomIn, &QAction::triggered, view_, &PreviewView::ZoomIn);
    QAction* real = newAction("actZoom100", QStringLiteral("100 %"), QStringLiteral("Tamaño real"),
                              QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(real, &QAction::triggered, this, [this] { view_->SetZoom(1.0); });
    QAction* width = newAction("actAnchoPagina", QStringLiteral("Ancho de página"),
                               QStringLiteral("Ajustar al ancho de la página"));
    // A fit stays in force through later resizes, whereas the 100 % action above ends it by
    // setting a plain zoom.
    connect(width, &QAction::triggered, this, [this] { view_->SetFit(PreviewView::Fit::PageWidth); });
    QAction* whole = newAction("actPaginaCompleta", QStringLiteral("Página completa"),
                               QStringLiteral("Mostrar la página completa"));
    connect(whole, &QAction::triggered, this, [this] { view_->SetFit(PreviewView::Fit::WholePage); });
    toolbar_->addAction(zoomOut);
    zoomLabel_ = new QLabel(this);
    zoomLabel_->setObjectName(QStringLiteral("lblZoom"));
    zoomLabel_->setMinimumWidth(50);
    zoomLabel_->setAlignment(Qt::AlignCenter);
    toolbar_->addWidget(zoomLabel_);
    toolbar_->addAction(zoomIn);
    auto* fits = new QMenu(this);
    fits->setObjectName(QStringLiteral("mnuAjustar"));
    fits->addActions({real, width, whole});
    toolbar_->addWidget(
        menuButton("btnAjustar", QStringLiteral("Ajustar"), QStringLiteral("Tamaño de las páginas"), fits));
}

void ReportPreview::addViewTools()
{
    QAction* findAction = newAction("actBuscar", QStringLiteral("Buscar"), QStringLiteral("Buscar texto"),
                                    QKeySequence::Find);
    // Selecting the old text lets the user type a new search over it at once, or press Enter to
    // repeat it.
    connect(findAction, &QAction::triggered, this, [this] {
        findBar_->show();
        findText_->setFocus();
        findText_->selectAll();
    });
    outlineAction_ = newAction("actIndice", QStringLiteral("Índice"), QStringLiteral("Mostrar u ocultar el índice"));
    outlineAction_->setCheckable(true);
    // Connected to toggled rather than triggered, so that the setChecked in fillOutline shows or
    // hides the tree as well as a click does.
    connect(outlineAction_, &QAction::toggled, outline_, &QWidget::setVisible);
    QAction* setup = newAction("actConfigurarPagina", QStringLiteral("Configurar página"),
                               QStringLiteral("Papel, orientación y márgenes de la impresión"));
    connect(setup, &QAction::triggered, this, &ReportPreview::PageSetup);
    toolbar_->addActions({findAction, outlineAction_, setup});

    auto* tools = new QMenu(this);
    tools->setObjectName(QStringLiteral("mnuHerramientas"));
    QAction* fullScreen = newAction("actPantallaCompleta", QStringLiteral("Pantalla completa"),
                                    QStringLiteral("Mostrar la vista previa en toda la pantalla"),
                                    QKeySequence::FullScreen);
    fullScreen->setCheckable(true);
    connect(fullScreen, &QAction::toggled, this, [this](bool on) { on ? showFullScreen() : showNormal(); });
    tools->addAction(fullScreen);
    // AddTool appends to this menu, so it needs the toolbar to have been built.
    tools_ = tools;
    toolbar_->addWidget(menuButton("btnHerramientas", QStringLiteral("Herramientas"), QStringLiteral("Herramientas"),
                                   tools));
}

QAction* ReportPreview::AddTool(const char* name, const QString& text, std::function<void()> work)
{
    // The menu creates and owns the action. It does not pass through newAction, so it gets no
    // shortcut, no hint and no place among the window's own actions.
    QAction* action = tools_->addAction(text);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, [this, work = std::move(work)] { guarded(work); });
    return action;
}

QToolBar* ReportPreview::buildNavigator()
{
    auto* navigator = new QToolBar(this);
    navigator->setObjectName(QStringLiteral("tlbNavegador"));
    navigator->setToolButtonStyle(Qt::ToolButtonIconOnly);
    first_ = newAction("actPrimera", QStringLiteral("Primera página"), QStringLiteral("Primera página"),
                       QKeySequence(Qt::Key_Home));
    previous_ = newAction("actAnterior", QStringLiteral("Página anterior"), QStringLiteral("Página anterior"),
                          QKeySequence(Qt::Key_PageUp));
    next_ = newAction("actSiguiente", QStringLiteral("Página siguiente"), QStringLiteral("Página siguiente"),
                      QKeySequence(Qt::Key_PageDown));
    last_ = newAction("actUltima", QStringLiteral("Última página"), QStringLiteral("Última página"),
                      QKeySequence(Qt::Key_End));
    first_->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    previous_->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    next_->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    last_->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    connect(first_, &QAction::triggered, this, [this] { view_->GoToPage(0); });
    // No check is needed at either end: on the first page this asks for -1 and GoToPage clamps it
    // to 0. With an empty report GoToPage returns at once.
    connect(previous_, &QAction::triggered, this, [this] { view_->GoToPage(view_->CurrentPage() - 1); });
    connect(next_, &QAction::triggered, this, [this] { view_->GoToPage(view_->CurrentPage() + 1); });
    connect(last_, &QAction::triggered, this, [this] { view_->GoToPage(view_->PageCount() - 1); });

    pageNumber_ = new QSpinBox(this);
    pageNumber_->setObjectName(QStringLiteral("EdtPagina"));
    pageNumber_->setToolTip(QStringLiteral("Número de página"));
    pageNumber_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Reports a typed number only when it is finished, with Enter or by leaving the field.
    // Otherwise typing 125 would jump to pages 1 and 12 on the way.
    pageNumber_->setKeyboardTracking(false);
    pageNumber_->setAlignment(Qt::AlignRight);
    pageNumber_->setMinimumWidth(70);
    // The field counts from 1 and the view from 0. The page the view settles on comes back through
    // showPage, which blocks this signal while it writes to the field.
    connect(pageNumber_, &QSpinBox::valueChanged, this, [this](int number) { view_->GoToPage(number - 1); });
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("lblPagina"));
    pageLabel_->setContentsMargins(8, 0, 8, 0);

    navigator->addActions({first_, previous_});
    navigator->addWidget(pageNumber_);
    navigator->addActions({next_, last_});
    navigator->addWidget(pageLabel_);
    return navigator;
}

QWidget* ReportPreview::buildFindBar()
{
    findBar_ = new QWidget(this);
    findBar_->setObjectName(QStringLiteral("PnlBuscar"));
    auto* layout = new QHBoxLayout(findBar_);
    layout->setContentsMargins(6, 3, 6, 3);
    auto* caption = new QLabel(QStringLiteral("Buscar:"), findBar_);
    findText_ = new QLineEdit(findBar_);
    findText_->setObjectName(QStringLiteral("EdtBuscar"));
    findText_->setPlaceholderText(QStringLiteral("Texto a buscar"));
    findText_->setClearButtonEnabled(true);
    caption->setBuddy(findText_);
    // newAction registers both search actions with the dialog itself, so their keys repeat the
    // last search even while the find bar is hidden.
    QAction* previous = newAction("actBuscarAnterior", QStringLiteral("Anterior"),
                                  QStringLiteral("Buscar hacia atrás"), QKeySequence::FindPrevious);
    QAction* next = newAction("actBuscarSiguiente", QStringLiteral("Siguiente"),
                              QStringLiteral("Buscar hacia adelante"), QKeySequence::FindNext);
    connect(previous, &QAction::triggered, this, &ReportPreview::FindPrevious);
    connect(next, &QAction::triggered, this, &ReportPreview::FindNext);
    connect(findText_, &QLineEdit::returnPressed, this, &ReportPreview::FindNext);
    auto* previousButton = new QToolButton(findBar_);
    previousButton->setObjectName(QStringLiteral("btnBuscarAnterior"));
    previousButton->setDefaultAction(previous);
    auto* nextButton = new QToolButton(findBar_);
    nextButton->setObjectName(QStringLiteral("btnBuscarSiguiente"));
    nextButton->setDefaultAction(next);
    findStatus_ = new QLabel(findBar_);
    findStatus_->setObjectName(QStringLiteral("lblBuscar"));
    layout->addWidget(caption);
    layout->addWidget(findText_, 1);
    layout->addWidget(previousButton);
    layout->addWidget(nextButton);
    layout->addWidget(findStatus_, 1);
    findBar_->hide();
    return findBar_;
}

QToolButton* ReportPreview::menuButton(const char* name, const QString& text, const QString& hint, QMenu* menu)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setMenu(menu);
    // The button has no action of its own, so a press opens the menu straight away.
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

void ReportPreview::fillOutline()
{
    outline_->clear();
    // The path from the top level down to the latest entry. Levels 0, 1, 1, 0 give a top item with
    // two children and then a second top item: the third entry cuts the path back to the first
    // item, and the fourth empties it.
    std::vector<QTreeWidgetItem*> parents;  // the last item of each level
    for (const OutlineItem& entry : report_.outline) {
        // A negative level counts as 0, since converted to an unsigned size it would become huge.
        const auto level = static_cast<std::size_t>(std::max(entry.level, 0));
        if (parents.size() > level)
            parents.resize(level);
        auto* item = parents.empty() ? new QTreeWidgetItem(outline_) : new QTreeWidgetItem(parents.back());
        item->setText(0, QString::fromStdString(entry.title));
        item->setData(0, kOutlinePage, entry.page);
        item->setData(0, kOutlineY, entry.y);
        parents.push_back(item);
    }
    const bool any = !report_.outline.empty();
    outlineAction_->setEnabled(any);
    outlineAction_->setChecked(any);
    // Needed besides setChecked, which signals only a change: a button already unchecked would
    // leave the tree in sight for a report without an outline.
    outline_->setVisible(any);
}

QAction* ReportPreview::newAction(const char* name, const QString& text, const QString& hint, const QKeySequence& key)
{
    // Owned by the dialog, so callers may place the action on a toolbar, a menu or a button
    // without having to delete it.
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // Replaces the plain hint with one that names the key in the platform's own notation, as
        // in "Imprimir el reporte (Ctrl+P)". The status tip keeps the plain text.
        action->setToolTip(hint + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
    // Keys work wherever the focus is in the window, not only on a toolbar.
    addAction(action);
    return action;
}

void ReportPreview::showReport()
{
    // The last match holds a page and a box of the former report, which mean nothing in the new
    // one.
    match_ = {};
    findStatus_->clear();
    fillOutline();
    {
        // A shorter report can push the field's value down into the new range. Unblocked, that
        // would send the view to a page while it still has the former report's heights.
        const QSignalBlocker quiet(pageNumber_);
        // An empty report still gets the range 1 to 1, as the field has no value for "no page".
        pageNumber_->setRange(1, std::max<int>(1, static_cast<int>(report_.pages.size())));
    }
    // The address is the same each time, yet the call is needed: it makes the view measure the new
    // pages, drop its match and go back to the first page.
    view_->SetReport(&report_);
    showPage(view_->CurrentPage());
}

void ReportPreview::showPage(int page)
{
    const int count = view_->PageCount();
    // An empty report reads as page 0 of 0 in the label, while the field, whose lowest value is 1,
    // shows 1 and is disabled below.
    const int shown = count ? page + 1 : 0;
    {
        // Without the blocker, scrolling into another page would set the field, and the field
        // would send the view to the top of that page, pulling it away from where the user had
        // scrolled.
        const QSignalBlocker quiet(pageNumber_);
        pageNumber_->setValue(std::max(shown, 1));
    }
    pageNumber_->setEnabled(count > 0);
    pageLabel_->setText(QStringLiteral("Página %1 de %2").arg(shown).arg(count));
    // The page in the title too: the task bar (and whatever reads window
    // titles) tells where the reader is.
    const QString title = QString::fromStdString(report_.title);
    setWindowTitle((title.isEmpty() ? QStringLiteral("Vista previa") : QStringLiteral("Vista previa - ") + title) +
                   QStringLiteral(" (") + pageLabel_->text() + QStringLiteral(")"));
    first_->setEnabled(page > 0);
    previous_->setEnabled(page > 0);
    // On the last of 5 pages page is 4, and 5 < 5 turns both forward buttons off. With an empty
    // report all four are off.
    next_->setEnabled(page + 1 < count);
    last_->setEnabled(page + 1 < count);
}

void ReportPreview::showZoom(double zoom)
{
    // Rounded for display only: a fitted zoom of 0.8372 reads "84 %", and the view keeps the exact
    // value.
    zoomLabel_->setText(QString::number(qRound(zoom * 100)) + QStringLiteral(" %"));
}

void ReportPreview::find(bool forward)
{
    const QString needle = findText_->text();
    if (needle.isEmpty())
        return;
    // A different text forgets the last match, so the search does not go on from a place that
    // belongs to another word. A change of case alone keeps it.
    if (needle.compare(matchNeedle_, Qt::CaseInsensitive) != 0)
        match_ = {};
    matchNeedle_ = needle;
    const TextMatch found = finder_.Find(needle, match_, forward, view_->CurrentPage());
    if (!found.Found()) {
        // Forgetting the match means the next attempt does not go on from a stale position, and
        // clearing the mark avoids a highlight next to the message that nothing was found.
        match_ = {};
        view_->ClearMatch();
        findStatus_->setText(QStringLiteral("No se encontró el texto."));
        return;
    }
    // Kept so that the next search, in either direction, can go on from here.
    match_ = found;
    findStatus_->clear();
    view_->ShowMatch(found.page, found.box);
}

void ReportPreview::goToOutline(QTreeWidgetItem* item)
{
    // Reads back what fillOutline stored: the page and the height on it in millimetres, which
    // GoToPage brings to the top of the window.
    if (item)
        view_->GoToPage(item->data(0, kOutlinePage).toInt(), item->data(0, kOutlineY).toDouble());
}

QPrinter& ReportPreview::printer()
{
    // Created at the first print or page setup, so a preview that is only read does not set up a
    // printer. It then lives as long as the dialog and keeps its settings.
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        ReportPrinter::SetUp(*printer_);
    }
    return *printer_;
}

// Runs the work at once, on the caller's stack, so lambdas may capture locals by reference. Being
// a template defined in this source file, it can be used only from here.
template <class Work>
void ReportPreview::guarded(Work work)
{
    try {
        work();
    } catch (const std::exception& e) {
        dialogs_->ShowError(this, QString::fromUtf8(e.what()));
    }
}

}  // namespace rpt
