/*
 * Answers the preview's questions with Qt's modal dialogs, each one blocking until the user closes
 * it. File questions return a path, empty on cancel; printer questions return true on accept, with
 * the choices left in the caller's QPrinter.
 */
#include "report/qt/StandardPreviewDialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace rpt {

// Qt does not ask before replacing an existing file here, so that question is left to the caller.
// The filters are joined with ";;", the separator Qt expects.
QString StandardPreviewDialogs::SaveFileName(QWidget* parent, const QString& caption, const QString& proposedName,
                                             const QStringList& filters, QString& chosenFilter)
{
    return QFileDialog::getSaveFileName(parent, caption, proposedName, filters.join(QStringLiteral(";;")),
                                        &chosenFilter, QFileDialog::DontConfirmOverwrite);
}

QString StandardPreviewDialogs::OpenFileName(QWidget* parent, const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

bool StandardPreviewDialogs::ChoosePrinter(QWidget* parent, QPrinter& printer, int pageCount)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    dialog.setMinMax(1, pageCount);
    // setOptions replaces the whole set, so printing a selection is not offered.
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage |
                      QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

bool StandardPreviewDialogs::PageSetup(QWidget* parent, QPrinter& printer)
{
    QPageSetupDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Configurar página"));
    return dialog.exec() == QDialog::Accepted;
}

void StandardPreviewDialogs::ShowError(QWidget* parent, const QString& message)
{
    QMessageBox::critical(parent, QStringLiteral("Error"), message);
}

}  // namespace rpt
