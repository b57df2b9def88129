#pragma once
// The preview window of a prepared report: the pages in a scrolling view,
// a toolbar to print, open and save prepared reports, export (PDF, RTF,
// spreadsheet), zoom, find, show the outline, set up the page, and a
// navigator. Nothing in it edits the report. Keys: PgUp/PgDn/Home/End move
// by page, Ctrl+F finds, Ctrl+P prints, Esc closes.
//
// The window owns its report (a loaded one replaces it), its printer (the
// system's default, "Por defecto", set up for letter; the page setup
// changes only it) and its dialogs. Errors of printing, loading, saving
// and exporting are shown through the dialogs and leave the window as it
// was; nothing raises out of it.

#include "report/PreparedReport.h"
#include "report/qt/PreviewDialogs.h"
#include "report/qt/TextFinder.h"

#include <QDialog>
#include <QKeySequence>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QSpinBox;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace rpt {

class PreviewView;

class ReportPreview : public QDialog {
    Q_OBJECT

public:
    // dialogs: nullptr asks with Qt's own dialogs.
    explicit ReportPreview(PreparedReport report, QWidget* parent = nullptr,
                           std::unique_ptr<PreviewDialogs> dialogs = nullptr);
    ~ReportPreview() override;

    const PreparedReport& Report() const { return report_; }
    PreviewView& View() { return *view_; }

    // What the toolbar's buttons do.
    void Print();
    void Open();
    void Save();
    // format: "pdf", "rtf" or "xlsx"; empty lets the user pick it in the file dialog.
    void Export(const QString& format = QString());
    void FindNext();
    void FindPrevious();
    void PageSetup();
    // An entry of the Herramientas menu for what the caller shows beside
    // the report; its errors are shown as the toolbar's are.
    QAction* AddTool(const char* name, const QString& text, std::function<void()> work);

    // A caller's own entry in the toolbar, before "Cerrar": `action` gets the
    // page shown (from 0); what it raises is shown as an error.
    QAction* AddAction(const char* name, const QString& text, std::function<void(int page)> action);

private:
    QToolBar* buildToolbar();
    void addFileTools();
    void addZoomTools();
    void addViewTools();
    QToolBar* buildNavigator();
    QWidget* buildFindBar();
    QToolButton* menuButton(const char* name, const QString& text, const QString& hint, QMenu* menu);
    void fillOutline();
    QAction* newAction(const char* name, const QString& text, const QString& hint,
                       const QKeySequence& key = QKeySequence());
    void showReport();
    void showPage(int page);
    void showZoom(double zoom);
    void find(bool forward);
    void goToOutline(QTreeWidgetItem* item);
    QPrinter& printer();
    template <class Work>
    void guarded(Work work);

    PreparedReport report_;
    std::unique_ptr<PreviewDialogs> dialogs_;
    std::unique_ptr<QPrinter> printer_;
    PreviewView* view_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QAction* closeAction_ = nullptr;
    QMenu* tools_ = nullptr;
    QSpinBox* pageNumber_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QWidget* findBar_ = nullptr;
    QLineEdit* findText_ = nullptr;
    QLabel* findStatus_ = nullptr;
    QTreeWidget* outline_ = nullptr;
    QAction* outlineAction_ = nullptr;
    QAction* first_ = nullptr;
    QAction* previous_ = nullptr;
    QAction* next_ = nullptr;
    QAction* last_ = nullptr;
    TextFinder finder_;
    TextMatch match_;
    QString matchNeedle_;
};

}  // namespace rpt
