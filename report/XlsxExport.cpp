#include "report/ReportExports.h"

#include "platform/Exception.h"
#include "report/PngEncoder.h"
#include "report/TargetFile.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace rpt {

// The sheet's grid comes from the objects' own positions: every distinct
// left edge of a text (over all pages) starts a column, every distinct top
// edge of a page's texts and pictures starts a row, the pages' rows one
// below the other. A picture sits in the column where it starts, offset
// inside it, so that a centred logo does not split the columns. Columns and rows
// are as wide and high as the gap to the next one, so the sheet looks like
// the pages without being fitted to any. A page that would pass a sheet's
// last row starts the next sheet, with the same columns.
namespace {

constexpr double kSameMm = 0.5;  // edges this close share a column or row
constexpr double kPixelsPerMm = 96.0 / 25.4;
constexpr double kMinimumMm = 2.0;

// Sorted, with each run of edges closer than kSameMm to its first kept once.
std::vector<double> Stops(std::vector<double> edges)
{
    std::sort(edges.begin(), edges.end());
    std::vector<double> stops;
    for (const double e : edges)
        if (stops.empty() || e - stops.back() >= kSameMm)
            stops.push_back(e);
    return stops;
}

std::size_t StopOf(const std::vector<double>& stops, double edge)
{
    const auto after = std::upper_bound(stops.begin(), stops.end(), edge + kSameMm / 2);
    return after == stops.begin() ? 0 : static_cast<std::size_t>(after - stops.begin() - 1);
}

// Each stop's extent: up to the next stop, the last one up to the farthest
// edge of what starts in it.
std::vector<double> Extents(const std::vector<double>& stops, double farthest)
{
    std::vector<double> out;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const double end = i + 1 < stops.size() ? stops[i + 1] : farthest;
        out.push_back(std::max(end - stops[i], kMinimumMm));
    }
    return out;
}

double Pixels(double mm) { return mm * kPixelsPerMm; }

bool IsText(const PageObject& o)
{
    const auto* t = std::get_if<TextObject>(&o);
    return t && !t->text.empty();
}

const Rect* BoxOf(const PageObject& o)
{
    if (IsText(o))
        return &std::get<TextObject>(o).box;
    if (const auto* p = std::get_if<PictureObject>(&o))
        return &p->box;
    return nullptr;
}

struct FormatKey {
    bool bold, italic, wrap;
    HAlign align;
    long tenths;  // font size
    Color color;
    auto operator<=>(const FormatKey&) const = default;
};

const std::map<lxw_error, const char*>& ErrorTexts()
{
    static const std::map<lxw_error, const char*> texts{
        {LXW_ERROR_MEMORY_MALLOC_FAILED, "memoria insuficiente"},
        {LXW_ERROR_CREATING_XLSX_FILE, "no se pudo crear el archivo"},
        {LXW_ERROR_ZIP_FILE_OPERATION, "error al comprimir"},
        {LXW_ERROR_ZIP_CLOSE, "error al cerrar el archivo comprimido"},
        {LXW_ERROR_CREATING_TMPFILE, "no se pudo crear un archivo temporal"},
        {LXW_ERROR_READING_TMPFILE, "no se pudo leer un archivo temporal"},
        {LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED, "un texto supera el largo máximo de una celda"},
        {LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE, "el reporte supera las filas o columnas de una hoja"},
        {LXW_ERROR_IMAGE_DIMENSIONS, "imagen inválida"},
    };
    return texts;
}

std::string ErrorText(lxw_error error)
{
    const auto known = ErrorTexts().find(error);
    return known != ErrorTexts().end() ? known->second : "código " + std::to_string(static_cast<int>(error));
}

class XlsxWriter {
public:
    XlsxWriter(const PreparedReport& report, TargetFile& target)
        : report_(report), target_(target), book_(workbook_new(target.TempPath().c_str()), lxw_workbook_free)
    {
        if (!book_)
            Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    }

    void Write()
    {
        SetTitle();
        Columns();
        NewSheet();
        lxw_row_t firstRow = 0;
        for (const Page& page : report_.pages)
            firstRow = WritePage(page, firstRow);
        const lxw_error closed = workbook_close(book_.release());
        if (closed == LXW_ERROR_CREATING_XLSX_FILE || closed == LXW_ERROR_ZIP_FILE_OPERATION ||
            closed == LXW_ERROR_ZIP_CLOSE)
            throw plat::EInOutError("No se puede escribir el archivo " + target_.Target() + ": " + ErrorText(closed));
        Check(closed);
        target_.Commit();
    }

private:
    void SetTitle()
    {
        if (report_.title.empty())
            return;
        title_ = report_.title;
        lxw_doc_properties properties{};
        properties.title = title_.data();
        Check(workbook_set_properties(book_.get(), &properties));
    }

    void NewSheet()
    {
        const std::string name = "Hoja" + std::to_string(++sheets_);
        sheet_ = workbook_add_worksheet(book_.get(), name.c_str());
        if (!sheet_)
            Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        worksheet_set_paper(sheet_, 1);  // letter
        for (std::size_t c = 0; c < widths_.size(); ++c)
            Check(worksheet_set_column_pixels(sheet_, Col(c), Col(c),
                                              static_cast<std::uint32_t>(std::lround(Pixels(widths_[c]))), nullptr));
    }

    void Columns()
    {
        std::vector<double> lefts;
        for (const Page& page : report_.pages)
            for (const PageObject& o : page.objects)
                if (IsText(o))
                    lefts.push_back(std::get<TextObject>(o).box.x);
        columns_ = Stops(std::move(lefts));
        if (columns_.empty())
            columns_.push_back(0);
        double farthest = 0;
        for (const Page& page : report_.pages)
            for (const PageObject& o : page.objects)
                if (const Rect* box = BoxOf(o); box && StopOf(columns_, box->x) + 1 == columns_.size())
                    farthest = std::max(farthest, box->x + box->width);
        widths_ = Extents(columns_, farthest);
    }

    // The page's rows from firstRow on, or from the top of a new sheet when
    // they would not fit below it; returns the row after them.
    lxw_row_t WritePage(const Page& page, lxw_row_t firstRow)
    {
        std::vector<double> tops;
        for (const PageObject& o : page.objects)
            if (const Rect* box = BoxOf(o))
                tops.push_back(box->y);
        const std::vector<double> rows = Stops(std::move(tops));
        if (firstRow > 0 && firstRow + rows.size() > LXW_ROW_MAX) {
            NewSheet();
            firstRow = 0;
        }
        double farthest = 0;
        std::map<std::pair<std::size_t, std::size_t>, Cell> cells;
        for (const PageObject& o : page.objects) {
            const Rect* box = BoxOf(o);
            if (!box)
                continue;
            const std::size_t row = StopOf(rows, box->y), col = StopOf(columns_, box->x);
            if (row + 1 == rows.size())
                farthest = std::max(farthest, box->y + box->height);
            if (const auto* picture = std::get_if<PictureObject>(&o))
                Insert(*picture, firstRow + Row(row), col, rows[row]);
            else
                Put(cells[{row, col}], std::get<TextObject>(o));
        }
        const std::vector<double> heights = Extents(rows, farthest);
        for (std::size_t r = 0; r < heights.size(); ++r)
            Check(worksheet_set_row_pixels(sheet_, firstRow + Row(r),
                                           static_cast<std::uint32_t>(std::lround(Pixels(heights[r]))), nullptr));
        for (const auto& [at, cell] : cells)
            Check(worksheet_write_string(sheet_, firstRow + Row(at.first), Col(at.second), cell.text.c_str(),
                                         FormatOf(*cell.first, cell.text)));
        return firstRow + Row(rows.size());
    }

    // Texts starting at the same cell share it, one below the other, in the
    // first one's format.
    struct Cell {
        const TextObject* first = nullptr;
        std::string text;
    };

    static void Put(Cell& cell, const TextObject& text)
    {
        if (!cell.first) {
            cell.first = &text;
            cell.text = text.text;
        } else {
            cell.text += "\n" + text.text;
        }
    }

    void Insert(const PictureObject& p, lxw_row_t row, std::size_t col, double rowTop)
    {
        // The logo of every page is encoded once: its pages share the pixels.
        auto cached = pngs_.find(p.rgb.data());
        if (cached == pngs_.end())
            cached = pngs_.emplace(p.rgb.data(), EncodePng(p.pixelWidth, p.pixelHeight, p.rgb)).first;
        const std::vector<std::uint8_t>& png = cached->second;
        lxw_image_options options{};
        options.x_offset = static_cast<std::int32_t>(std::lround(Pixels(std::max(p.box.x - columns_[col], 0.0))));
        options.y_offset = static_cast<std::int32_t>(std::lround(Pixels(p.box.y - rowTop)));
        options.x_scale = Pixels(p.box.width) / p.pixelWidth;
        options.y_scale = Pixels(p.box.height) / p.pixelHeight;
        options.object_position = LXW_OBJECT_MOVE_DONT_SIZE;
        Check(worksheet_insert_image_buffer_opt(sheet_, row, Col(col), png.data(), png.size(), &options));
    }

    lxw_format* FormatOf(const TextObject& t, const std::string& text)
    {
        const FormatKey key{t.font.bold, t.font.italic, text.find('\n') != std::string::npos,
                            t.halign, std::lround(t.font.size * 10), t.font.color};
        lxw_format*& format = formats_[key];
        if (format)
            return format;
        format = workbook_add_format(book_.get());
        if (!format)
            Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        if (key.bold)
            format_set_bold(format);
        if (key.italic)
            format_set_italic(format);
        if (key.wrap)
            format_set_text_wrap(format);
        format_set_align(format, Align(key.align));
        format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
        format_set_font_size(format, static_cast<double>(key.tenths) / 10);
        format_set_font_color(format, static_cast<lxw_color_t>(key.color));
        return format;
    }

    static std::uint8_t Align(HAlign a)
    {
        static constexpr std::uint8_t kAligns[] = {LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT,
                                                   LXW_ALIGN_JUSTIFY};
        return kAligns[static_cast<int>(a)];
    }

    static lxw_row_t Row(std::size_t r) { return static_cast<lxw_row_t>(r); }
    static lxw_col_t Col(std::size_t c) { return static_cast<lxw_col_t>(c); }

    void Check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            Fail(error);
    }

    [[noreturn]] void Fail(lxw_error error) const
    {
        throw plat::Exception("Error al generar la hoja de cálculo " + target_.Target() + ": " + ErrorText(error));
    }

    const PreparedReport& report_;
    TargetFile& target_;
    std::unique_ptr<lxw_workbook, decltype(&lxw_workbook_free)> book_;
    lxw_worksheet* sheet_ = nullptr;
    int sheets_ = 0;
    std::string title_;
    std::vector<double> columns_;
    std::vector<double> widths_;
    std::map<FormatKey, lxw_format*> formats_;
    // The library reads the pictures only when the book is closed.
    std::map<const std::uint8_t*, std::vector<std::uint8_t>> pngs_;  // by pixel buffer
};

}  // namespace

void ExportXlsx(const PreparedReport& report, const std::string& path)
{
    TargetFile target(path);
    XlsxWriter(report, target).Write();
}

}  // namespace rpt
