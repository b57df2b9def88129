#pragma once
// Prepared reports built by hand for the file outputs, laid out with the
// embedded fonts' metrics the way the layout does it, and the shell tools
// that read the outputs back.

#include "report/FontMetrics.h"
#include "report/PreparedReport.h"

#include "tests/platform/fixtures/Shell.h"

#include <filesystem>
#include <string>
#include <vector>

namespace exportfx {

inline rpt::Font Bold(rpt::Font f)
{
    f.bold = true;
    return f;
}

// A text object at (x, y) whose lines are the '\n'-separated parts of text,
// aligned inside a box of the given width.
inline rpt::TextObject Text(const std::string& name, double x, double y, double width, const std::string& text,
                            rpt::Font font = {}, rpt::HAlign align = rpt::HAlign::Left)
{
    const rpt::FontMetrics& m = rpt::FontMetrics::Shared();
    rpt::TextObject t;
    t.name = name;
    t.font = font;
    t.halign = align;
    t.text = text;
    double baseline = y + m.Ascent(font);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const double w = m.TextWidth(font, part);
        const double offset = align == rpt::HAlign::Right ? width - w : align == rpt::HAlign::Center ? (width - w) / 2 : 0;
        t.lines.push_back({x + offset, baseline, w, part, {}});
        baseline += m.LineHeight(font);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    t.box = {x, y, width, baseline - m.LineHeight(font) + m.Descent(font) - y};
    return t;
}

// A one-line text whose pieces alternate regular and bold, starting regular.
inline rpt::TextObject Spans(const std::string& name, double x, double y, const std::vector<std::string>& pieces)
{
    const rpt::FontMetrics& m = rpt::FontMetrics::Shared();
    std::string whole;
    for (const std::string& p : pieces)
        whole += p;
    rpt::TextObject t = Text(name, x, y, 150, whole);
    double at = x;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const bool bold = i % 2 == 1;
        t.lines[0].spans.push_back({at, pieces[i], bold});
        at += m.TextWidth(bold ? Bold(t.font) : t.font, pieces[i]);
    }
    t.lines[0].width = at - x;
    return t;
}

// w x h pixels, each byte different from its neighbours.
inline rpt::PictureObject Picture(const std::string& name, rpt::Rect box, int w, int h)
{
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < w * h * 3; ++i)
        rgb.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    return rpt::PictureObject{box, w, h, std::move(rgb), name};
}

// Two letter pages with every kind of object: the header texts with
// accents, a bold title, a framed and filled amount, a line with bold
// spans, an underlined coloured note of two lines, a line, a rectangle and
// the same logo on both pages; an outline of two levels.
inline rpt::PreparedReport Sample()
{
    rpt::PreparedReport r;
    r.title = "Reporte Detallado Año 2024";
    rpt::Font title;
    title.size = 12;
    title.bold = true;
    for (int n = 1; n <= 2; ++n) {
        rpt::Page page;
        auto& o = page.objects;
        o.emplace_back(Picture("Logo", {98, 10, 20, 10}, 4, 2));
        o.emplace_back(Text("Empresa", 10, 22, 195.9, "Compañía Ñandú S.A.", {}, rpt::HAlign::Center));
        o.emplace_back(Text("Titulo", 10, 28, 195.9, "NÓMINA - Nivel de Endeudamiento", title, rpt::HAlign::Center));
        o.emplace_back(Text("Pagina", 150, 40, 55.9, "Página: " + std::to_string(n), {}, rpt::HAlign::Right));
        rpt::TextObject amount = Text("Sueldo", 150, 60, 50, "$ 1.234.567", {}, rpt::HAlign::Right);
        amount.fill = 0xE0E0E0;
        amount.frame = {true, true, true, true, 0.3, 0x0000FF};
        o.emplace_back(amount);
        o.emplace_back(Spans("Log", 10, 70, {"Error en ", "contrato", " (12) {llaves} \\ barra"}));
        rpt::Font note;
        note.underline = true;
        note.italic = true;
        note.color = 0xFF0000;
        o.emplace_back(Text("Nota", 10, 80, 100, "Primera línea\nSegunda línea", note));
        o.emplace_back(rpt::LineObject{10, 100, 205.9, 100, 0.5, 0x008000});
        o.emplace_back(rpt::RectObject{{10, 110, 50, 20}, 0xFFFF00, {true, false, true, true, 0.25, rpt::kBlack}});
        r.pages.push_back(std::move(page));
    }
    r.outline = {{"Empleado 1001", 0, 40, 0}, {"Conceptos", 0, 60, 1}, {"Empleado 1002", 1, 40, 0}};
    return r;
}

using ::Shell;

// Names in a folder, to see that no temporary stays behind.
inline std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

}  // namespace exportfx
