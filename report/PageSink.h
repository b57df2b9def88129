#pragma once

// Where the engine hands each page as soon as it is complete, so that a
// long report written to a file never holds all its pages at once. The
// engine calls Page once per page, in order, then Finish once with the
// outline (page numbers from 0, all of pages already handed over) and the
// title. What a sink raises ends the preparation and reaches the caller;
// Finish is then never called.

#include "report/PreparedReport.h"

#include <string>
#include <vector>

namespace rpt {

class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void Page(rpt::Page&& page) = 0;
    virtual void Finish(std::vector<OutlineItem> outline, std::string title) = 0;
};

}  // namespace rpt
