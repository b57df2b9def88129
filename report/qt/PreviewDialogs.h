#pragma once
// The questions the preview asks its user: file names, the printer, the
// page setup, and the errors it shows. StandardPreviewDialogs asks them
// with Qt's dialogs; tests answer them without a screen.

#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace rpt {

class PreviewDialogs {
public:
    virtual ~PreviewDialogs() = default;

    // An empty name means the user cancelled. Saving never asks before
    // overwriting. chosenFilter: in, the filter to start with; out, the
    // one the user picked.
    virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& proposedName,
                                 const QStringList& filters, QString& chosenFilter) = 0;
    virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
    // False when the user cancelled; pages count from 1.
    virtual bool ChoosePrinter(QWidget* parent, QPrinter& printer, int pageCount) = 0;
    virtual bool PageSetup(QWidget* parent, QPrinter& printer) = 0;
    virtual void ShowError(QWidget* parent, const QString& message) = 0;
};

}  // namespace rpt
