/*
 * Draws the indebtedness overview directly as positioned objects, without a template.
 * PreparePicture counts the module's rows and hands the counts to PreparePicturePage, which places
 * the heading, the chart by level and the table by cost centre. The heading, chart and table
 * header functions each take or fix a top position and return the y where the next part starts, so
 * a change of height in one moves those below it. Measures are in mm, and y grows down the page.
 */
#include "modulereports/IndebtednessPicturePage.h"

#include "report/ReportExports.h"
#include "report/TextLayout.h"

#include "calc/TDtmNmQolba.h"
#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/TClientDataSet.h"

#include <algorithm>
#include <cmath>

namespace rpt {

namespace {

constexpr const char* kTitle = "Panorama del nivel de endeudamiento";

// A yellow-to-red ramp whose grey levels fall by about 25 or more a step,
// then near black.
constexpr Color kBandColors[IndebtednessPicture::kBands] = {0xFFFFB2, 0xFED976, 0xFEB24C, 0xFD8D3C,
                                                           0xF03B20, 0xBD0026, 0x1A1A1A};

// Letter portrait, in mm.
constexpr double kLeft = 15, kRight = 200.9, kTop = 15, kBottom = 264;
constexpr double kRowHeight = 6;

// The columns of the cost-centre table.
constexpr double kNameEnd = 80, kBarStart = 82, kBarEnd = 136, kContractsEnd = 154, kLevelEnd = 176;

// Adds objects to the last page of a report it does not own; the report must outlive the builder.
// NewPage has to come before the first drawing call, since back() on an empty page list is
// undefined.
class PageBuilder {
public:
    explicit PageBuilder(PreparedReport& report) : report_(report) {}

    // Looked up on each call rather than kept, because adding a page can move the existing ones in
    // memory.
    Page& Current() { return report_.pages.back(); }
    void NewPage() { report_.pages.emplace_back(); }

    void Text(Rect box, const std::string& text, double size = 9, bool bold = false, HAlign halign = HAlign::Left,
              Color color = kBlack)
    {
        TextObject t;
        t.font.size = size;
        t.font.bold = bold;
        t.font.color = color;
        t.halign = halign;
        t.valign = VAlign::Center;
        t.text = text;
        // The line layout takes the font and the box, so size and weight must already be set on
        // t.font at this point.
        t.lines = LayoutText(PlainText(text), {t.font, halign, VAlign::Center, false, false}, box);
        t.box = box;
        Current().objects.emplace_back(std::move(t));
    }

    void Bar(Rect box, Color fill)
    {
        RectObject r;
        r.box = box;
        r.fill = fill;
        r.frame = {true, true, true, true, 0.2, kBlack};
        Current().objects.emplace_back(r);
    }

    void Line(double x1, double y1, double x2, double y2, double width = 0.2, Color color = kBlack)
    {
        Current().objects.emplace_back(LineObject{x1, y1, x2, y2, width, color});
    }

private:
    PreparedReport& report_;
};

std::string integer(double v) { return plat::FormatFloat("#,##0", v); }
std::string percent(double v) { return plat::FormatFloat("##0.00", v) + " %"; }

// The axis' top: the largest count rounded up to 1, 2 or 5 times a power of ten.
double axisTop(int largest)
{
    // The logarithm of zero is not finite, and the result is used as a divisor by the chart, so an
    // empty chart gets a top of 1.
    if (largest <= 0)
        return 1;
    // For 17 the power is 10: step 1 gives 10, too small, and step 2 gives 20, the answer. For 73
    // the steps 10, 20 and 50 fail and 100 is taken. An exact 100 stays 100.
    const double power = std::pow(10.0, std::floor(std::log10(static_cast<double>(largest))));
    for (const double step : {1.0, 2.0, 5.0, 10.0})
        if (step * power >= largest)
            return step * power;
    return 10 * power;
}

// Returns y = 37 with the present margins, 3 mm below the closing rule. The NIT is added only when
// there is one, so no bare label appears.
double heading(PageBuilder& b, const PictureHeading& h, const IndebtednessPicture& p)
{
    b.Text({kLeft, kTop, kRight - kLeft, 8}, kTitle, 14, true);
    std::string company = h.company;
    if (!h.nit.empty())
        company += "   NIT " + h.nit;
    b.Text({kLeft, kTop + 8, kRight - kLeft, 5}, company, 10);
    b.Text({kLeft, kTop + 13, kRight - kLeft, 5}, "Periodo: " + h.period + "   Contratos: " + integer(p.contracts), 10);
    b.Line(kLeft, kTop + 19, kRight, kTop + 19, 0.3);
    return kTop + 22;
}

double bandChart(PageBuilder& b, const IndebtednessPicture& p, double y)
{
    b.Text({kLeft, y, kRight - kLeft, 6}, "Contratos por nivel de endeudamiento", 11, true);
    // The plot is 70 mm high. Starting from y = 37, top is 49 and base is 119; the left inset of
    // 15 mm leaves room for the axis labels.
    const double top = y + 12, base = y + 82, left = kLeft + 15, width = kRight - left;
    const double scale = axisTop(*std::max_element(p.bands.begin(), p.bands.end()));
    // Five lines split the axis into quarters, from the base up: a top of 20 gives 0, 5, 10, 15
    // and 20. The base line is thicker and black.
    for (int tick = 0; tick <= 4; ++tick) {
        const double at = base - (base - top) * tick / 4;
        b.Line(left, at, kRight, at, tick == 0 ? 0.3 : 0.1, tick == 0 ? kBlack : 0xBBBBBB);
        b.Text({kLeft, at - 2.5, 13, 5}, integer(scale * tick / 4), 8, false, HAlign::Right);
    }
    b.Line(left, top, left, base, 0.3);
    const double slot = width / IndebtednessPicture::kBands;
    for (std::size_t i = 0; i < IndebtednessPicture::kBands; ++i) {
        const double x = left + slot * static_cast<double>(i);
        // A band of 10 contracts on an axis of 20 gives a bar of 35 mm. Heights are subtracted
        // from base because y grows downwards.
        const double h = (base - top) * p.bands[i] / scale;
        // An empty band gets no bar, since a rectangle of zero height would still carry a frame.
        // Its count and name are printed all the same.
        if (p.bands[i] > 0)
            b.Bar({x + slot * 0.15, base - h, slot * 0.7, h}, kBandColors[i]);
        b.Text({x, base - h - 5, slot, 5}, integer(p.bands[i]), 9, true, HAlign::Center);
        b.Text({x, base + 1, slot, 5}, std::string(IndebtednessPicture::BandName(i)), 8, false, HAlign::Center);
    }
    return base + 10;
}

// Takes 19.5 mm in all: title 7, legend 6, column heads 6 and a gap of 0.5. After the chart the
// rows therefore start at y = 148.5, and on a continued page at 34.5.
double centreHeader(PageBuilder& b, double y, bool continued)
{
    b.Text({kLeft, y, kRight - kLeft, 6}, continued ? "Por centro de costo (continuación)" : "Por centro de costo", 11,
           true);
    y += 7;
    b.Bar({kBarStart, y + 1.5, 3, 3}, kPictureWithCapacity);
    b.Text({kBarStart + 4, y, 30, 6}, "Con capacidad", 8);
    b.Bar({kBarStart + 30, y + 1.5, 3, 3}, kPictureWithoutCapacity);
    b.Text({kBarStart + 34, y, 30, 6}, "Sin capacidad", 8);
    y += 6;
    b.Text({kLeft, y, kNameEnd - kLeft, kRowHeight}, "Centro de costo", 8, true);
    b.Text({kBarEnd, y, kContractsEnd - kBarEnd, kRowHeight}, "Contratos", 8, true, HAlign::Right);
    b.Text({kContractsEnd, y, kLevelEnd - kContractsEnd, kRowHeight}, "Nivel promedio", 8, true, HAlign::Right);
    b.Text({kLevelEnd, y, kRight - kLevelEnd, kRowHeight}, "Sin capacidad", 8, true, HAlign::Right);
    b.Line(kLeft, y + kRowHeight, kRight, y + kRowHeight, 0.2);
    return y + kRowHeight + 0.5;
}

void centreRow(PageBuilder& b, const CostCentreCount& c, int largest, double y)
{
    b.Text({kLeft, y, kNameEnd - kLeft, kRowHeight}, c.name.empty() ? "(sin centro de costo)" : c.name, 8);
    // The longest bar is 52 mm and belongs to the centre with most contracts. With a largest of
    // 40, a centre with 20 contracts gets 26 mm; if 5 of them lack capacity, dark is 6.5 mm and
    // the light part 19.5 mm. The std::max calls keep zero counts from dividing by zero.
    const double full = (kBarEnd - 2 - kBarStart) * c.contracts / std::max(largest, 1);
    const double dark = full * c.withoutCapacity / std::max(c.contracts, 1);
    if (full - dark > 0)
        b.Bar({kBarStart, y + 1, full - dark, kRowHeight - 2}, kPictureWithCapacity);
    // Starts where the light part ends, so both parts together make up the full length.
    if (dark > 0)
        b.Bar({kBarStart + full - dark, y + 1, dark, kRowHeight - 2}, kPictureWithoutCapacity);
    b.Text({kBarEnd, y, kContractsEnd - kBarEnd, kRowHeight}, integer(c.contracts), 8, false, HAlign::Right);
    b.Text({kContractsEnd, y, kLevelEnd - kContractsEnd, kRowHeight}, percent(c.averageLevel), 8, false, HAlign::Right);
    b.Text({kLevelEnd, y, kRight - kLevelEnd, kRowHeight}, integer(c.withoutCapacity), 8, false, HAlign::Right);
}

std::string fieldText(plat::TClientDataSet& ds, const char* name)
{
    // A closed or empty dataset, a missing column and a null all end as an empty text, so the
    // heading can be drawn without company data.
    const plat::TField* f = ds.Active() && !ds.IsEmpty() ? ds.FindField(name) : nullptr;
    if (!f || f->IsNull())
        return {};
    // Numeric columns are written without decimals or thousands separators, so an identification
    // number reads as plain digits.
    return f->IsString() ? f->AsString() : plat::FormatFloat("0", f->AsFloat());
}

PictureHeading headingOf(const TDtmNmQolba& module, plat::TClientDataSet& company)
{
    const auto date = [](plat::TDateTime d) { return plat::FormatDateTime("dd/mm/yyyy", d); };
    PictureHeading h{fieldText(company, "nom_empr"), fieldText(company, "nit_empr"), {}};
    // A start date of zero means there is no lower limit, and only the end is shown.
    h.period = module.gDtFecInic > 0 ? date(module.gDtFecInic) + " a " + date(module.gDtFecFina)
                                     : "hasta " + date(module.gDtFecFina);
    return h;
}

}  // namespace

Color PictureBandColor(std::size_t band)
{
    // Uses the same table as the chart, so colours shown elsewhere agree with it. An index past
    // the last band gives kNoColor instead of reading beyond the array.
    return band < IndebtednessPicture::kBands ? kBandColors[band] : kNoColor;
}

PreparedReport PreparePicturePage(const IndebtednessPicture& picture, const PictureHeading& heading_)
{
    PreparedReport report;
    report.title = kTitle;
    PageBuilder b(report);
    b.NewPage();
    // The inner call runs first: the heading is drawn and its returned y becomes the top of the
    // chart.
    double y = bandChart(b, picture, heading(b, heading_, picture));
    y = centreHeader(b, y, false);
    // The maximum is taken over all centres before the first row is drawn, so bars keep one scale
    // across pages.
    int largest = 0;
    for (const CostCentreCount& c : picture.centres)
        largest = std::max(largest, c.contracts);
    for (const CostCentreCount& c : picture.centres) {
        // Tested before drawing, so a row is never cut by the bottom margin. The first page holds
        // 19 rows (148.5 + 19 * 6 = 262.5) and a continued one 38. As the test sits inside the
        // loop, no page is added without a row to put on it.
        if (y + kRowHeight > kBottom) {
            b.NewPage();
            y = centreHeader(b, kTop, true);
        }
        centreRow(b, c, largest, y);
        y += kRowHeight;
    }
    report.outline.push_back({kTitle, 0, kTop, 0});
    return report;
}

PreparedReport PreparePicture(TDtmNmQolba& module, plat::TClientDataSet& company)
{
    const IndebtednessPicture picture = CountPicture(PictureRows(module.cdsQolbe, module.QryNmContr));
    // The counts come from the module's current datasets, so the report must have been generated
    // before; otherwise this raises instead of giving an empty chart.
    if (picture.contracts == 0)
        throw plat::Exception("No hay resultados para el panorama: genere primero el reporte");
    return PreparePicturePage(picture, headingOf(module, company));
}

void WritePicturePdf(TDtmNmQolba& module, plat::TClientDataSet& company, const std::string& path)
{
    // The pages are complete before the export starts, so a picture without results raises before
    // path is used.
    ExportPdf(PreparePicture(module, company), path);
}

}  // namespace rpt
