#pragma once
// The preview's questions asked with Qt's own file, print, page setup and
// message dialogs.

#include "report/qt/PreviewDialogs.h"

namespace rpt {

class StandardPreviewDialogs : public PreviewDialogs {
public:
    QString SaveFileName(QWidget* parent, const QString& caption, const QString& proposedName,
                         const QStringList& filters, QString& chosenFilter) override;
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    bool ChoosePrinter(QWidget* parent, QPrinter& printer, int pageCount) override;
    bool PageSetup(QWidget* parent, QPrinter& printer) override;
    void ShowError(QWidget* parent, const QString& message) override;
};

}  // namespace rpt
