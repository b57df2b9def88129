#pragma once
// Prints prepared pages on a QPrinter. The pages carry their own margins,
// so a page is drawn full size from the sheet's corner; a sheet that the
// page setup made smaller gets the page scaled down to fit, never up.
// The printer belongs to the caller. Failures (no printer, a printer that
// will not start or take a new sheet) raise plat::Exception; pages
// already sent stay sent.

#include "report/PreparedReport.h"

#include <QPrinter>

#include <functional>
#include <utility>

namespace rpt {

class ReportPrinter {
public:
    // Letter, portrait, the whole sheet without margins.
    static void SetUp(QPrinter& printer);

    // The print button: the system's default printer ("Por defecto"), set
    // up as above, without a dialog.
    static void PrintOnDefault(const PreparedReport& report);

    // Told after each page (pages sent, pages to send); false cancels the
    // job, which the printer then drops.
    using Progress = std::function<bool(int printed, int total)>;

    // The pages of the printer's print range: all, its from/to pages, or
    // the current one (from 0) for a dialog's "current page".
    static void Print(const PreparedReport& report, QPrinter& printer, int currentPage = 0,
                      const Progress& progress = {});

    // First and last page (from 0) of a print range; first > last when
    // nothing is left to print. from/to count from 1, 0 meaning unset.
    static std::pair<int, int> PagesToPrint(QPrinter::PrintRange range, int from, int to, int currentPage,
                                            int pageCount);
};

}  // namespace rpt
