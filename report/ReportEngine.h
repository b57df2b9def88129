#pragma once

// Phase one of a report: template + data -> PreparedReport (pages of
// positioned objects). The outputs and the preview read only the result.
//
// The engine keeps references to the template and to the bound datasets,
// which must outlive it; it moves the data bands' datasets (First, Next)
// and lets their events run, so that a master's after-scroll handler can
// filter its details. One engine belongs to one thread, as its datasets
// do; engines over different datasets prepare in parallel (the template
// and the font metrics are shared read-only, nothing else is global).
//
// The constructor raises plat::Exception when the template names a dataset
// or a handler that is not bound; Prepare raises what a field, a format or
// a handler raises, prefixed with the object or band at fault, and what its
// sink raises, as it is.

#include "report/PageSink.h"
#include "report/PreparedReport.h"
#include "report/ReportScript.h"
#include "report/ReportTemplate.h"

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/Variant.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace plat {
class TClientDataSet;
}

namespace rpt {

using ValueHandler = std::function<void(const std::string& name, plat::Variant& value)>;

struct ReportBindings {
    std::map<std::string, plat::TClientDataSet*, std::less<>> dataSets;  // by the names the template uses
    ValueHandler getValue;                                               // report variables; may be empty
    std::map<std::string, BeforePrintHandler, std::less<>> handlers;
    plat::FormatSettings formatSettings;     // the session's: formats, [DATE], [TIME]
    std::optional<plat::TDateTime> now;      // the run's date and time; the clock when unset
    // The user's language for the memos that are plain text (captions):
    // the translation of such a memo's text, or nothing to keep it.
    std::function<std::optional<std::string>(const std::string& text)> translateText;
};

class ReportEngine {
public:
    ReportEngine(const ReportTemplate& report, ReportBindings bindings);

    // The whole report at once (the preview's way).
    PreparedReport Prepare();
    // Each page to the sink as soon as it is complete; nothing kept here.
    void Prepare(PageSink& sink);

private:
    const ReportTemplate& report_;
    ReportBindings bindings_;
};

}  // namespace rpt
