#pragma once

// What a template's before-print handler may read and change while a report
// prepares: the C++ stand-in for the template's script. A handler is named
// by a band or object of the template and runs just before that band or
// object is laid out, each time it prints; what it changes stays changed
// until a handler changes it again. Unknown names raise plat::Exception.

#include "report/PreparedReport.h"

#include "platform/Variant.h"

#include <functional>
#include <string>
#include <string_view>

namespace plat {
class TClientDataSet;
}

namespace rpt {

class ReportScript {
public:
    virtual ~ReportScript() = default;

    // Script variables first, then the report's value handler.
    virtual plat::Variant Variable(const std::string& name) = 0;
    virtual void SetVariable(const std::string& name, plat::Variant value) = 0;

    // Bands and objects, by name.
    virtual bool Visible(std::string_view name) const = 0;
    virtual void SetVisible(std::string_view name, bool visible) = 0;
    virtual void SetFill(std::string_view object, Color fill) = 0;

    // Rows a data band has printed so far (the current one included while
    // it prints); the number of the page being filled, from 1.
    virtual int Count(std::string_view dataBand) const = 0;
    virtual int Page() const = 0;

    virtual plat::TClientDataSet& DataSet(std::string_view name) const = 0;
};

using BeforePrintHandler = std::function<void(ReportScript&)>;

}  // namespace rpt
