/*
 * Turns laid-out pages into a PDF whose objects refer to each other by numbers reserved before the
 * objects exist. AddPage draws a page into content_ and queues its size; the deflater hands the
 * compressed content to WritePage, which pairs it with the oldest queued size and writes it.
 * Drawing also gathers the fonts and the bytes shown in each, so the font subsets can be written
 * only after the last page. Finish therefore keeps a fixed order: drain the deflater, check the
 * outline, write page tree, resources and outline, then the catalog, and commit last.
 */
#include "report/PdfWriter.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "report/Deflate.h"
#include "report/FontMetrics.h"
#include "report/PageContentDeflater.h"
#include "report/PdfFile.h"
#include "report/PdfPageContent.h"
#include "report/PdfTrueTypeFont.h"
#include "report/TargetFile.h"

#include <algorithm>
#include <array>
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
// Pages under one node of the page tree; readers and libraries cap an
// array's length, so a long report's pages hang from many nodes.
constexpr std::size_t kPagesPerNode = 1024;

std::string Ref(int number)
{
    return std::to_string(number) + " 0 R";
}

// A text string in UTF-16 (big-endian, with its byte-order mark), as hex.
std::string TextString(std::string_view utf8)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Hex needs no escaping of parentheses or backslashes. "A" gives <FEFF0041>; a character
    // outside the 16-bit range comes as two units, hence eight digits.
    std::string out = "<FEFF";
    const auto append = [&](unsigned u) {
        for (const int shift : {12, 8, 4, 0})
            out += kHex[(u >> shift) & 0xF];
    };
    for (const char16_t unit : plat::Utf8ToUtf16(utf8))
        append(unit);
    return out + ">";
}

}  // namespace

// One document being written: pages go to the file as their compressed
// content comes back; fonts and pictures are named in one dictionary of
// resources that every page shares, each embedded once.
class PdfWriter::Document {
public:
    // The catalog, page tree and resources get their numbers before any page, since each page
    // names the resources and each tree node names the root, though those objects are written only
    // in Finish.
    explicit Document(const std::string& path)
        : target_(path), file_(target_), catalog_(file_.Reserve()), pageTree_(file_.Reserve()),
          resources_(file_.Reserve()), deflater_([this](std::string content) { WritePage(std::move(content)); })
    {
    }

    void AddPage(const rpt::Page& page)
    {
        // Y() measures from this height, so it must be set before anything on the page is drawn.
        height_ = page.height * kPointsPerMm;
        // Queued before the content is handed over: WritePage takes the front of this queue, so
        // the size must be there whenever the callback runs.
        sizes_.push_back({static_cast<float>(page.width * kPointsPerMm), static_cast<float>(height_)});
        for (const PageObject& object : page.objects)
            std::visit([this](const auto& o) { Draw(o); }, object);
        deflater_.Add(content_.Take());
    }

    void Finish(const std::vector<OutlineItem>& outline, const std::string& title)
    {
        // A page is either queued in sizes_ or already written in heights_, so both must be empty
        // for the document to have no pages.
        if (sizes_.empty() && heights_.empty())
            AddPage(rpt::Page{});
        // From here pageObjects_ and heights_ are complete; the outline check, the page tree and
        // the destinations all read them.
        deflater_.Finish();
        CheckOutline(outline);
        WritePageTree();
        WriteResources();
        const int info = file_.Reserve();
        file_.Object(info, title.empty() ? "<< >>" : "<< /Title " + TextString(title) + " >>");
        const int outlineRoot = WriteOutline(outline);
        // With an outline, the catalog also asks the reader to open with the bookmarks panel
        // showing.
        file_.Object(catalog_, "<< /Type /Catalog /Pages " + Ref(pageTree_) +
                                   (outlineRoot ? " /Outlines " + Ref(outlineRoot) + " /PageMode /UseOutlines" : "") + " >>");
        file_.Close(catalog_, info);
        target_.Commit();
    }

private:
    // --- Pages ---------------------------------------------------------------
    void WritePage(std::string content)
    {
        const std::size_t index = pageObjects_.size();
        // Pages 0 to 1023 hang from the first node; page 1024 reserves the second. The node itself
        // is written later, when its children are known.
        if (index % kPagesPerNode == 0)
            nodes_.push_back(file_.Reserve());
        const Size size = sizes_.front();
        sizes_.pop_front();
        const int page = file_.Reserve(), contents = file_.Reserve();
        // The content arrives already deflated, so it is stored as it is and only the filter is
        // declared.
        file_.Stream(contents, " /Filter [ /FlateDecode ]", content);
        const std::string box = PdfPageContent::Number(size.width) + ' ' + PdfPageContent::Number(size.height);
        file_.Object(page, "<< /Type /Page /Parent " + Ref(nodes_.back()) + " /MediaBox [ 0 0 " + box + " ] /Contents " +
                               Ref(contents) + " /Resources " + Ref(resources_) + " >>");
        pageObjects_.push_back(page);
        heights_.push_back(size.height);
    }

    void WritePageTree()
    {
        std::string kids;
        for (std::size_t n = 0; n < nodes_.size(); ++n) {
            // With 2,500 pages the three nodes take 1,024, 1,024 and 452 pages; min cuts the last
            // one short.
            const std::size_t first = n * kPagesPerNode, last = std::min(first + kPagesPerNode, pageObjects_.size());
            std::string pages;
            for (std::size_t p = first; p < last; ++p)
                pages += Ref(pageObjects_[p]) + (p % 8 == 7 ? "\n" : " ");
            file_.Object(nodes_[n], "<< /Type /Pages /Parent " + Ref(pageTree_) + " /Kids [ " + pages + "] /Count " +
                                        std::to_string(last - first) + " >>");
            kids += Ref(nodes_[n]) + ' ';
        }
        // The root's count is that of the pages, not of the nodes under it.
        file_.Object(pageTree_, "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pageObjects_.size()) + " >>");
    }

    void WriteResources()
    {
        std::string fonts, images;
        for (std::size_t f = 0; f < fonts_.size(); ++f) {
            // Six capitals name a subset: one letter more for each face.
            const std::string tag = std::string("VARUN") + static_cast<char>('A' + f % 26);
            // Written this late because the subset holds the bytes marked in shown, which any page
            // up to the last can add to.
            PdfTrueTypeFont(fonts_[f].font).Write(file_, fonts_[f].number, fonts_[f].shown, tag);
            // Resource names count from 1 while the indices from FontOf and ImageOf count from 0:
            // font 0 is /F1, picture 0 is /Im1.
            fonts += " /F" + std::to_string(f + 1) + ' ' + Ref(fonts_[f].number);
        }
        for (std::size_t i = 0; i < imageObjects_.size(); ++i)
            images += " /Im" + std::to_string(i + 1) + ' ' + Ref(imageObjects_[i]);
        file_.Object(resources_, "<< /ProcSet [ /PDF /Text /ImageC ] /Font <<" + fonts + " >> /XObject <<" + images + " >> >>");
    }

    // --- Drawing -------------------------------------------------------------
    void Draw(const TextObject& t)
    {
        // The background and frame go first, as later drawing covers earlier; a text without lines
        // still gets its box, but its font is not embedded on its account.
        Box(t.box, t.fill, t.frame);
        if (t.lines.empty())
            return;
        const int face = FontOf(t.font);
        for (const TextLine& line : t.lines) {
            if (line.spans.empty()) {
                Show(face, t, line.x, line.baseline, line.text);
                continue;
            }
            // Each span decides its own weight, whatever the weight of the text's font: a span not
            // marked bold is shown regular even in a bold text. The other traits of the font are
            // kept.
            const int bold = FontOf(Bolded(t.font));
            const int regular = FontOf(Bolded(t.font, false));
            for (const TextSpan& span : line.spans)
                Show(span.bold ? bold : regular, t, span.x, line.baseline, span.text);
        }
        if (t.font.underline)
            Underline(t);
    }

    void Draw(const PictureObject& p)
    {
        // A picture is placed by its lower left corner, hence the box's bottom edge for y.
        content_.Image(ImageOf(p), X(p.box.x), Y(p.box.y + p.box.height), Mm(p.box.width), Mm(p.box.height));
    }

    void Draw(const LineObject& l)
    {
        content_.StrokeStyle(Mm(l.width), l.color);
        content_.MoveTo(X(l.x1), Y(l.y1));
        content_.LineTo(X(l.x2), Y(l.y2));
        content_.Stroke();
    }

    void Draw(const RectObject& r) { Box(r.box, r.fill, r.frame); }

    // Draws one run of text and marks its bytes as used by the font. A text drawn without this
    // marking could lack its glyphs in the embedded subset.
    void Show(int font, const TextObject& t, double x, double baseline, std::string_view utf8)
    {
        ToWinAnsi(utf8, winAnsi_);
        content_.Text(font, t.font.size, t.font.color, X(x), Y(baseline), winAnsi_);
        std::array<bool, 256>& shown = fonts_[static_cast<std::size_t>(font)].shown;
        // Without the cast, a byte above 127 would be a negative index where char is signed: 0xF1
        // would give -15 instead of 241.
        for (const char ch : winAnsi_)
            shown[static_cast<unsigned char>(ch)] = true;
    }

    // Below the baseline by a tenth of the size, as thick as a regular stem.
    void Underline(const TextObject& t)
    {
        const double size = t.font.size / kPointsPerMm;
        content_.StrokeStyle(Mm(size * 0.06), t.font.color);
        for (const TextLine& line : t.lines) {
            content_.MoveTo(X(line.x), Y(line.baseline + size * 0.1));
            content_.LineTo(X(line.x + line.width), Y(line.baseline + size * 0.1));
        }
        content_.Stroke();
    }

    // Fills the box and then strokes the requested sides, so the frame stays visible over the
    // fill. The stroke is centred on the edge, so half of its width falls outside the box.
    void Box(const Rect& box, Color fill, const Frame& frame)
    {
        const bool framed = frame.left || frame.top || frame.right || frame.bottom;
        if (fill != kNoColor)
            content_.FillRect(X(box.x), Y(box.y + box.height), Mm(box.width), Mm(box.height), fill);
        if (!framed)
            return;
        content_.StrokeStyle(Mm(frame.width), frame.color);
        const double right = box.x + box.width, bottom = box.y + box.height;
        // Each side is a separate piece of one path, so any combination of sides is painted by the
        // single Stroke below.
        const auto edge = [this](bool on, double x1, double y1, double x2, double y2) {
            if (!on)
                return;
            content_.MoveTo(X(x1), Y(y1));
            content_.LineTo(X(x2), Y(y2));
        };
        edge(frame.left, box.x, box.y, box.x, bottom);
        edge(frame.top, box.x, box.y, right, box.y);
        edge(frame.right, right, box.y, right, bottom);
        edge(frame.bottom, box.x, bottom, right, bottom);
        content_.Stroke();
    }

    static Font Bolded(Font font, bool bold = true)
    {
        font.bold = bold;
        return font;
    }

    // A few faces per document: a short list beats building the file name
    // per text. Families that fall back to one file share its font.
    int FontOf(const Font& font)
    {
        for (const LoadedFace& f : faces_)
            if (f.bold == font.bold && f.italic == font.italic && f.family == font.family)
                return f.index;
        const std::string file = FontFile(font);
        int index = -1;
        for (std::size_t i = 0; i < fonts_.size() && index < 0; ++i)
            if (fonts_[i].file == file)
                index = static_cast<int>(i);
        if (index < 0) {
            index = static_cast<int>(fonts_.size());
            fonts_.push_back(EmbeddedFont{file, font, file_.Reserve(), {}});
        }
        // Also recorded when the file was already there, so the next text in this face skips
        // FontFile.
        faces_.push_back(LoadedFace{font.family, font.bold, font.italic, index});
        return index;
    }

    // The same logo on every page is embedded once. The pictures embedded
    // are kept (their buffers are shared), as the pages that showed them
    // are gone; a buffer seen before is known without hashing its pixels.
    struct Embedded {
        int width = 0, height = 0;
        Pixels rgb;
        int index = 0;
    };

    // Gives the picture's index, embedding it on first sight. It tries the last picture's buffer,
    // then those with the same hash, and only then writes a new one.
    int ImageOf(const PictureObject& p)
    {
        // The pixels alone don't identify a picture: 2 × 3 and 3 × 2 can hold the same bytes.
        const auto same = [&p](const Embedded& e) { return e.width == p.pixelWidth && e.height == p.pixelHeight; };
        if (last_ && same(*last_) && last_->rgb.SameBuffer(p.rgb))
            return last_->index;
        const std::string_view pixels(reinterpret_cast<const char*>(p.rgb.data()), p.rgb.size());
        auto& candidates = images_[std::hash<std::string_view>{}(pixels)];
        // Different pixels can share a hash, so the bytes themselves are compared before a picture
        // is reused.
        for (Embedded& e : candidates)
            if (same(e) && e.rgb == p.rgb) {
                last_ = &e;
                return e.index;
            }
        // Three bytes per pixel are required: a 100 × 50 picture must bring 15,000. The signs are
        // tested first because the casts would turn a negative side into a huge one.
        if (p.pixelWidth <= 0 || p.pixelHeight <= 0 ||
            p.rgb.size() != static_cast<std::size_t>(p.pixelWidth) * static_cast<std::size_t>(p.pixelHeight) * 3)
            throw plat::Exception("Error al generar el PDF: la imagen " + p.name + " no tiene los píxeles de su tamaño");
        const int number = file_.Reserve();
        file_.Stream(number,
                     " /Type /XObject /Subtype /Image /Width " + std::to_string(p.pixelWidth) + " /Height " +
                         std::to_string(p.pixelHeight) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                     Deflate(pixels));
        imageObjects_.push_back(number);
        last_ = &candidates.emplace_back(Embedded{p.pixelWidth, p.pixelHeight, p.rgb, static_cast<int>(imageObjects_.size() - 1)});
        return last_->index;
    }

    // --- Outline -------------------------------------------------------------
    void CheckOutline(const std::vector<OutlineItem>& outline) const
    {
        for (const OutlineItem& item : outline)
            if (item.page < 0 || static_cast<std::size_t>(item.page) >= pageObjects_.size())
                throw plat::Exception("Error al generar el PDF: el índice \"" + item.title + "\" apunta a la página " +
                                      std::to_string(item.page + 1) + ", que no existe");
    }

    // Each item hangs under the last item one level up; every item starts
    // closed. Returns the outline's number, or 0 for none.
    int WriteOutline(const std::vector<OutlineItem>& outline)
    {
        if (outline.empty())
            return 0;
        struct Node {
            int number = 0;
            std::size_t parent = 0;  // index + 1 into nodes; 0 for the root
            std::size_t at = 0;      // among the parent's children
            std::vector<std::size_t> children;
        };
        // Sized once, with the root at 0 and item i at i + 1, so the reference held in the loop
        // stays valid. All numbers are reserved before any item is written, because an item names
        // its next sibling and first child.
        std::vector<Node> nodes(outline.size() + 1);
        nodes[0].number = file_.Reserve();
        std::vector<std::size_t> parents{0};
        for (std::size_t i = 0; i < outline.size(); ++i) {
            // Level is held between 0 and one below the previous item. Levels 0, 2, 1 put the
            // second item under the first as if it were 1, and the third beside the second.
            const std::size_t level =
                std::min(static_cast<std::size_t>(std::max(outline[i].level, 0)), parents.size() - 1);
            // Drops the previous item's deeper branch; the last one left is this item's parent.
            parents.resize(level + 1);
            Node& node = nodes[i + 1];
            node.number = file_.Reserve();
            node.parent = parents.back();
            node.at = nodes[node.parent].children.size();
            nodes[node.parent].children.push_back(i + 1);
            parents.push_back(i + 1);
        }
        const auto family = [&](const Node& n) {
            if (n.children.empty())
                return std::string();
            return " /First " + Ref(nodes[n.children.front()].number) + " /Last " + Ref(nodes[n.children.back()].number);
        };
        file_.Object(nodes[0].number, "<< /Type /Outlines" + family(nodes[0]) + " /Count " +
                                          std::to_string(nodes[0].children.size()) + " >>");
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const OutlineItem& item = outline[i];
            const Node& node = nodes[i + 1];
            const std::vector<std::size_t>& siblings = nodes[node.parent].children;
            std::string body = "<< /Title " + TextString(item.title) + " /Parent " + Ref(nodes[node.parent].number);
            if (node.at > 0)
                body += " /Prev " + Ref(nodes[siblings[node.at - 1]].number);
            if (node.at + 1 < siblings.size())
                body += " /Next " + Ref(nodes[siblings[node.at + 1]].number);
            body += family(node);
            // A negative count marks the item as closed. Its children are closed too, so only the
            // direct ones are counted.
            if (!node.children.empty())
                body += " /Count -" + std::to_string(node.children.size());
            const auto page = static_cast<std::size_t>(item.page);
            // The height is that of the destination page, since height_ still holds that of the
            // last page drawn. The final 1 opens it at full size.
            body += " /Dest [ " + Ref(pageObjects_[page]) + " /XYZ 0 " +
                    PdfPageContent::Number(heights_[page] - item.y * kPointsPerMm) + " 1 ] >>";
            file_.Object(node.number, body);
        }
        return nodes[0].number;
    }

    static double Mm(double mm) { return mm * kPointsPerMm; }
    double X(double mm) const { return Mm(mm); }
    // Report positions run down from the top, PDF ones up from the bottom: on a page 297 mm high
    // (841.9 points), 20 mm becomes 785.2.
    double Y(double mm) const { return height_ - mm * kPointsPerMm; }

    struct Size {
        float width, height;
    };
    struct LoadedFace {
        std::string family;
        bool bold, italic;
        int index;
    };
    struct EmbeddedFont {
        std::string file;
        Font font;
        int number;
        std::array<bool, 256> shown{};  // the WinAnsi bytes its subset must draw
    };

    TargetFile target_;
    PdfFile file_;
    // Initialised through file_, which in turn is built on target_, so these members must stay
    // declared in this order.
    const int catalog_, pageTree_, resources_;
    std::deque<Size> sizes_;          // of the pages drawn and not yet written
    std::vector<int> pageObjects_;    // of the pages written
    std::vector<float> heights_;      // theirs, for the outline's destinations
    std::vector<int> nodes_;          // of the page tree, kPagesPerNode pages each
    double height_ = 0;
    PdfPageContent content_;
    std::string winAnsi_;
    std::vector<LoadedFace> faces_;
    std::vector<EmbeddedFont> fonts_;
    std::vector<int> imageObjects_;
    std::unordered_map<std::size_t, std::deque<Embedded>> images_;  // deque: last_ stays valid
    const Embedded* last_ = nullptr;
    PageContentDeflater deflater_;  // last: its workers are stopped before the file goes
};

PdfWriter::PdfWriter(const std::string& path) : doc_(std::make_unique<Document>(path)) {}

// Defined here, where Document is a complete type, as unique_ptr needs in order to delete it.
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
