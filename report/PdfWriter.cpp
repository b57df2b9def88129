#include "report/PdfWriter.h"

#include "platform/Exception.h"
#include "report/FontMetrics.h"
#include "report/PageContentDeflater.h"
#include "report/PdfPageText.h"
#include "report/TargetFile.h"

#include <hpdf.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace rpt {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr const char* kEncoding = "WinAnsiEncoding";
// The library caps an array at 32,767 entries, the page tree's included:
// pages go in nodes of this many under the root, which then holds a
// node per thousand pages.
constexpr HPDF_UINT kPagesPerNode = 1000;

// The first error libharu reports; it is raised at the next Check(), from
// our own code, so that no exception crosses the C library.
struct HpdfError {
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS detail = HPDF_OK;
};

void RecordError(HPDF_STATUS error, HPDF_STATUS detail, void* user)
{
    auto* e = static_cast<HpdfError*>(user);
    if (e->error == HPDF_OK) {
        e->error = error;
        e->detail = detail;
    }
}

const std::map<HPDF_STATUS, const char*>& ErrorTexts()
{
    static const std::map<HPDF_STATUS, const char*> texts{
        {HPDF_ARRAY_COUNT_ERR, "el reporte supera los elementos que admite una lista del PDF"},
        {HPDF_FAILD_TO_ALLOC_MEM, "memoria insuficiente"},
        {HPDF_FILE_IO_ERROR, "error de escritura"},
        {HPDF_FILE_OPEN_ERROR, "no se puede abrir el archivo"},
        {HPDF_INVALID_IMAGE, "imagen inválida"},
        {HPDF_INVALID_TTC_FILE, "archivo de fuente inválido"},
        {HPDF_TTF_CANNOT_EMBEDDING_FONT, "la fuente no permite incrustarse"},
        {HPDF_TTF_INVALID_CMAP, "archivo de fuente inválido"},
        {HPDF_TTF_INVALID_FOMAT, "archivo de fuente inválido"},
        {HPDF_TTF_MISSING_TABLE, "archivo de fuente incompleto"},
    };
    return texts;
}

std::string ErrorText(const HpdfError& e)
{
    const auto known = ErrorTexts().find(e.error);
    if (known != ErrorTexts().end())
        return known->second;
    char code[64];
    std::snprintf(code, sizeof code, "código 0x%04X, detalle %u", static_cast<unsigned>(e.error),
                  static_cast<unsigned>(e.detail));
    return code;
}

struct Rgb {
    float r, g, b;
};

Rgb ToRgb(Color c)
{
    return {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
            static_cast<float>(c & 0xFF) / 255.0f};
}

}  // namespace

// One document being written: the libharu handle, the fonts and pictures
// already embedded (each once, however many pages use it).
class PdfWriter::Document {
public:
    explicit Document(const std::string& path) : target_(path), doc_(HPDF_New(RecordError, &error_), HPDF_Free)
    {
        if (!doc_)
            throw plat::Exception("Error al generar el PDF: memoria insuficiente");
        HPDF_SetPagesConfiguration(doc_.get(), kPagesPerNode);  // before the first page
        HPDF_SetCompressionMode(doc_.get(), HPDF_COMP_ALL);
        HPDF_SetCurrentEncoder(doc_.get(), kEncoding);
        Check();
    }

    void AddPage(const rpt::Page& page)
    {
        page_ = HPDF_AddPage(doc_.get());
        Check();
        pages_.push_back(page_);
        height_ = page.height * kPointsPerMm;
        HPDF_Page_SetWidth(page_, static_cast<HPDF_REAL>(page.width * kPointsPerMm));
        HPDF_Page_SetHeight(page_, static_cast<HPDF_REAL>(height_));
        text_.StartPage(page_);
        stroke_ = kNoColor;
        lineWidth_ = -1;
        for (const PageObject& object : page.objects)
            std::visit([this](const auto& o) { Draw(o); }, object);
        EndText();
        Check();
        deflater_.Add(page_);
    }

    void Finish(const std::vector<OutlineItem>& outline, const std::string& title)
    {
        if (!title.empty())
            HPDF_SetInfoAttr(doc_.get(), HPDF_INFO_TITLE, ToWinAnsi(title).c_str());
        if (pages_.empty())
            AddPage(rpt::Page{});
        AddOutline(outline);
        text_.MarkCharactersShown();
        deflater_.Finish();
        Check();
        HPDF_SaveToFile(doc_.get(), target_.TempPath().c_str());
        if (error_.error != HPDF_OK)
            throw plat::EInOutError("No se puede escribir el archivo " + target_.Target() + ": " + ErrorText(error_));
        target_.Commit();
    }

private:
    void Check() const
    {
        if (error_.error != HPDF_OK)
            throw plat::Exception("Error al generar el PDF: " + ErrorText(error_));
    }

    void Draw(const TextObject& t)
    {
        Box(t.box, t.fill, t.frame);
        if (t.lines.empty())
            return;
        const HPDF_Font face = FontOf(t.font);
        for (const TextLine& line : t.lines) {
            if (line.spans.empty()) {
                Show(face, t, line.x, line.baseline, line.text);
                continue;
            }
            const HPDF_Font bold = FontOf(Bolded(t.font));
            const HPDF_Font regular = FontOf(Bolded(t.font, false));
            for (const TextSpan& span : line.spans)
                Show(span.bold ? bold : regular, t, span.x, line.baseline, span.text);
        }
        if (t.font.underline)
            Underline(t);
    }

    void Draw(const PictureObject& p)
    {
        EndText();
        const HPDF_Image image = ImageOf(p);
        HPDF_Page_DrawImage(page_, image, X(p.box.x), Y(p.box.y + p.box.height), Mm(p.box.width), Mm(p.box.height));
    }

    void Draw(const LineObject& l)
    {
        Stroke(l.width, l.color);
        HPDF_Page_MoveTo(page_, X(l.x1), Y(l.y1));
        HPDF_Page_LineTo(page_, X(l.x2), Y(l.y2));
        HPDF_Page_Stroke(page_);
    }

    void Draw(const RectObject& r) { Box(r.box, r.fill, r.frame); }

    void Show(HPDF_Font font, const TextObject& t, double x, double baseline, std::string_view utf8)
    {
        ToWinAnsi(utf8, winAnsi_);
        text_.Show(font, t.font.size, t.font.color, x * kPointsPerMm, height_ - baseline * kPointsPerMm, winAnsi_);
    }

    // Everything but text is drawn through the library, after the text so far.
    void EndText() { text_.Flush(); }

    // Below the baseline by a tenth of the size, as thick as a regular stem.
    void Underline(const TextObject& t)
    {
        const double size = t.font.size / kPointsPerMm;
        Stroke(size * 0.06, t.font.color);
        for (const TextLine& line : t.lines) {
            HPDF_Page_MoveTo(page_, X(line.x), Y(line.baseline + size * 0.1));
            HPDF_Page_LineTo(page_, X(line.x + line.width), Y(line.baseline + size * 0.1));
        }
        HPDF_Page_Stroke(page_);
    }

    void Box(const Rect& box, Color fill, const Frame& frame)
    {
        const bool framed = frame.left || frame.top || frame.right || frame.bottom;
        if (fill == kNoColor && !framed)
            return;
        EndText();
        if (fill != kNoColor) {
            const Rgb c = ToRgb(fill);
            HPDF_Page_SetRGBFill(page_, c.r, c.g, c.b);
            HPDF_Page_Rectangle(page_, X(box.x), Y(box.y + box.height), Mm(box.width), Mm(box.height));
            HPDF_Page_Fill(page_);
        }
        if (!framed)
            return;
        Stroke(frame.width, frame.color);
        const double right = box.x + box.width, bottom = box.y + box.height;
        const auto edge = [this](bool on, double x1, double y1, double x2, double y2) {
            if (!on)
                return;
            HPDF_Page_MoveTo(page_, X(x1), Y(y1));
            HPDF_Page_LineTo(page_, X(x2), Y(y2));
        };
        edge(frame.left, box.x, box.y, box.x, bottom);
        edge(frame.top, box.x, box.y, right, box.y);
        edge(frame.right, right, box.y, right, bottom);
        edge(frame.bottom, box.x, bottom, right, bottom);
        HPDF_Page_Stroke(page_);
    }

    void Stroke(double widthMm, Color color)
    {
        EndText();
        if (color != stroke_) {
            const Rgb c = ToRgb(color);
            HPDF_Page_SetRGBStroke(page_, c.r, c.g, c.b);
            stroke_ = color;
        }
        if (widthMm != lineWidth_) {
            HPDF_Page_SetLineWidth(page_, Mm(widthMm));
            lineWidth_ = widthMm;
        }
    }

    static Font Bolded(Font font, bool bold = true)
    {
        font.bold = bold;
        return font;
    }

    // A few faces per document: a short list beats building the file name per text.
    HPDF_Font FontOf(const Font& font)
    {
        for (const LoadedFace& f : faces_)
            if (f.bold == font.bold && f.italic == font.italic && f.family == font.family)
                return f.font;
        const std::string file = FontFile(font);
        const auto known = fonts_.find(file);
        HPDF_Font loaded = known != fonts_.end() ? known->second : nullptr;
        if (!loaded) {
            const char* name = HPDF_LoadTTFontFromFile(doc_.get(), file.c_str(), HPDF_TRUE);
            Check();
            loaded = HPDF_GetFont(doc_.get(), name, kEncoding);
            Check();
            fonts_.emplace(file, loaded);
        }
        faces_.push_back(LoadedFace{font.family, font.bold, font.italic, loaded});
        return loaded;
    }

    // The same logo on every page is embedded once. The pictures embedded
    // are kept (their buffers are shared), as the pages that showed them
    // are gone; a buffer seen before is known without hashing its pixels.
    struct Embedded {
        int width = 0, height = 0;
        Pixels rgb;
        HPDF_Image image = nullptr;
    };

    HPDF_Image ImageOf(const PictureObject& p)
    {
        const auto same = [&p](const Embedded& e) { return e.width == p.pixelWidth && e.height == p.pixelHeight; };
        if (last_ && same(*last_) && last_->rgb.SameBuffer(p.rgb))
            return last_->image;
        const std::string_view pixels(reinterpret_cast<const char*>(p.rgb.data()), p.rgb.size());
        auto& candidates = images_[std::hash<std::string_view>{}(pixels)];
        for (Embedded& e : candidates)
            if (same(e) && e.rgb == p.rgb) {
                last_ = &e;
                return e.image;
            }
        if (p.pixelWidth <= 0 || p.pixelHeight <= 0 ||
            p.rgb.size() != static_cast<std::size_t>(p.pixelWidth) * static_cast<std::size_t>(p.pixelHeight) * 3)
            throw plat::Exception("Error al generar el PDF: la imagen " + p.name + " no tiene los píxeles de su tamaño");
        const HPDF_Image image =
            HPDF_LoadRawImageFromMem(doc_.get(), p.rgb.data(), static_cast<HPDF_UINT>(p.pixelWidth),
                                     static_cast<HPDF_UINT>(p.pixelHeight), HPDF_CS_DEVICE_RGB, 8);
        Check();
        last_ = &candidates.emplace_back(Embedded{p.pixelWidth, p.pixelHeight, p.rgb, image});
        return image;
    }

    // Each item hangs under the last item one level up.
    void AddOutline(const std::vector<OutlineItem>& outline)
    {
        if (outline.empty())
            return;
        const HPDF_Encoder encoder = HPDF_GetEncoder(doc_.get(), kEncoding);
        std::vector<HPDF_Outline> parents{nullptr};
        for (const OutlineItem& item : outline) {
            if (item.page < 0 || static_cast<std::size_t>(item.page) >= pages_.size())
                throw plat::Exception("Error al generar el PDF: el índice \"" + item.title + "\" apunta a la página " +
                                      std::to_string(item.page + 1) + ", que no existe");
            const std::size_t level = std::min(static_cast<std::size_t>(std::max(item.level, 0)), parents.size() - 1);
            parents.resize(level + 1);
            const HPDF_Outline entry =
                HPDF_CreateOutline(doc_.get(), parents.back(), ToWinAnsi(item.title).c_str(), encoder);
            Check();
            const HPDF_Page page = pages_[static_cast<std::size_t>(item.page)];
            const HPDF_Destination destination = HPDF_Page_CreateDestination(page);
            HPDF_Destination_SetXYZ(destination, 0, static_cast<HPDF_REAL>(HPDF_Page_GetHeight(page) - Mm(item.y)),
                                    1);
            HPDF_Outline_SetDestination(entry, destination);
            parents.push_back(entry);
        }
        HPDF_SetPageMode(doc_.get(), HPDF_PAGE_MODE_USE_OUTLINE);
        Check();
    }

    static HPDF_REAL Mm(double mm) { return static_cast<HPDF_REAL>(mm * kPointsPerMm); }
    HPDF_REAL X(double mm) const { return Mm(mm); }
    HPDF_REAL Y(double mm) const { return static_cast<HPDF_REAL>(height_ - mm * kPointsPerMm); }

    TargetFile target_;
    HpdfError error_;
    std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, decltype(&HPDF_Free)> doc_;
    std::vector<HPDF_Page> pages_;
    HPDF_Page page_ = nullptr;
    double height_ = 0;
    PdfPageText text_;
    Color stroke_ = kNoColor;
    double lineWidth_ = -1;
    std::string winAnsi_;
    struct LoadedFace {
        std::string family;
        bool bold, italic;
        HPDF_Font font;
    };
    std::vector<LoadedFace> faces_;
    std::unordered_map<std::string, HPDF_Font> fonts_;  // by file: families that fall back share a face
    std::unordered_map<std::size_t, std::deque<Embedded>> images_;  // deque: last_ stays valid
    const Embedded* last_ = nullptr;
    PageContentDeflater deflater_;  // after doc_: its workers are waited for before the document goes
};

PdfWriter::PdfWriter(const std::string& path) : doc_(std::make_unique<Document>(path)) {}

PdfWriter::~PdfWriter() = default;

// The page stays the caller's to free: freed where it was made, it goes
// back to its own thread's allocator.
void PdfWriter::Page(rpt::Page&& page)
{
    Draw(page);
}

void PdfWriter::Draw(const rpt::Page& page)
{
    doc_->AddPage(page);
}

void PdfWriter::Finish(std::vector<OutlineItem> outline, std::string title)
{
    doc_->Finish(outline, title);
}

}  // namespace rpt
