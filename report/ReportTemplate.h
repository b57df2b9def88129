#pragma once

// A banded report template, read from a JSON data file. Immutable once
// loaded: one template serves every run, in any thread. Positions are in
// millimetres, objects relative to their band's top-left corner.
//
// Bands print in this order: the page header at the top of every page, the
// page footer at the bottom; then each top-level data band: its header
// bands, and for every row of its dataset the row band, its child bands and
// its detail data bands (each again header, rows, footer), then its footer
// bands; last the report summary. A data band that keeps its rows
// together moves a row that would break across pages, with its children
// and details, to the next page when it fits there; a header band that
// reprints on a new page repeats at the top of each page its data band's
// rows continue on.
//
// Load and Parse raise plat::Exception "Error en la plantilla <source>
// (línea L, columna C): <what>" for JSON syntax and "Error en la plantilla
// <source>, en <JSON pointer>: <what>" for content errors.

#include "report/PreparedReport.h"
#include "report/ReportExpression.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rpt {

struct ReportObject {
    enum class Kind { Text, Picture, Line, Rect };
    Kind kind = Kind::Text;
    std::string name;
    int id = -1;  // index into a run's visibility and fill state
    Rect box;     // a line goes from (x, y) to (x + width, y + height)
    bool visible = true;
    std::string beforePrint;  // handler name, empty for none

    // Text
    MemoText text;
    Font font;
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wordWrap = true;
    bool stretch = false;   // grows to its text; the band grows with it
    bool richText = false;  // "<b>...</b>" in the value print bold
    std::string format;     // "%2.0m" and the like, for each expression's value
    Color fill = kNoColor;
    Frame frame;

    // Picture: the blob field that holds it; centred or at the top left.
    std::string dataset;
    std::string field;
    int slot = -1;
    bool center = true;

    // Line (frame.width, frame.color)
};

struct Band {
    std::string name;
    int id = -1;
    double height = 0;
    bool visible = true;
    std::string beforePrint;
    bool reprintOnNewPage = false;  // a data band's header, repeated on each page its rows go on
    std::vector<ReportObject> objects;
};

struct DataBand {
    std::string dataset;
    Band row;
    bool newPagePerRow = false;
    bool keepTogether = false;        // a row with its children and details on one page when it fits
    bool printIfEmpty = false;        // header, one empty row and footer when there are no rows
    bool printIfDetailEmpty = true;   // a row prints though its details have no rows
    std::optional<MemoText> outline;  // a bookmark per row
    std::vector<Band> header;
    std::vector<Band> children;
    std::vector<DataBand> details;
    std::vector<Band> footer;
};

struct PageSetup {
    double width = 215.9;  // letter
    double height = 279.4;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
};

struct ReportTemplate {
    std::string name;
    std::string title;
    PageSetup page;
    std::optional<Band> pageHeader;
    std::optional<Band> pageFooter;
    std::vector<DataBand> data;
    std::optional<Band> summary;
    std::vector<std::string> variables;  // declared names, script or value handler
    std::map<std::string, int, std::less<>> ids;  // band and object names
    int idCount = 0;
    int slotCount = 0;  // field references to resolve in a run

    static ReportTemplate Load(const std::string& path);
    static ReportTemplate Parse(std::string_view json, const std::string& source);

    // Every band, depth first in print order (the engine's checks).
    template <typename Visit>
    void ForEachBand(Visit&& visit) const
    {
        if (pageHeader)
            visit(*pageHeader);
        if (pageFooter)
            visit(*pageFooter);
        for (const DataBand& d : data)
            VisitData(d, visit);
        if (summary)
            visit(*summary);
    }

private:
    template <typename Visit>
    static void VisitData(const DataBand& d, Visit& visit)
    {
        for (const Band& b : d.header)
            visit(b);
        visit(d.row);
        for (const Band& b : d.children)
            visit(b);
        for (const DataBand& detail : d.details)
            VisitData(detail, visit);
        for (const Band& b : d.footer)
            visit(b);
    }
};

}  // namespace rpt
