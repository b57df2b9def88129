/*
 * Lays a template's bands out over pages, filling them from the bound data sets. The ReportEngine
 * constructor checks the bindings; Prepare then makes a Run, which walks the data bands depth
 * first and hands each finished page to a PageSink, the caller's own or a Collector that builds a
 * PreparedReport. A band is laid out as if at the top of the page, with its handlers run, and only
 * then placed, after a page break when it does not fit. Rows kept together can move, with what
 * they have printed, from the page being filled to the next.
 */
#include "report/ReportEngine.h"

#include "report/PictureDecoder.h"
#include "report/TextLayout.h"

#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/TClientDataSet.h"
#include "platform/TField.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace rpt {

namespace {

// A band laid out at height 0, moved to its place once it is known where
// it fits.
struct BandOutput {
    double height = 0;
    std::vector<PageObject> objects;
};

// The x positions are final after layout, so only heights move. A text's baselines must move with
// its box, since each line carries its own position on the page.
void Shift(PageObject& object, double dy)
{
    std::visit(
        [dy](auto& o) {
            using T = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<T, LineObject>) {
                o.y1 += dy;
                o.y2 += dy;
            } else {
                o.box.y += dy;
                if constexpr (std::is_same_v<T, TextObject>)
                    for (TextLine& line : o.lines)
                        line.baseline += dy;
            }
        },
        object);
}

// A band taller than the page body is cut at the body's end: its objects
// end there and text lines below it are dropped.
void Clip(PageObject& object, double bottom)
{
    std::visit(
        [bottom](auto& o) {
            using T = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<T, LineObject>) {
                o.y1 = std::min(o.y1, bottom);
                o.y2 = std::min(o.y2, bottom);
            } else {
                // A box from y 250 with height 40 is cut to 20 at a bottom of 270; one that begins
                // below the bottom gets height 0 but stays among the page's objects.
                o.box.height = std::clamp(bottom - o.box.y, 0.0, o.box.height);
                if constexpr (std::is_same_v<T, TextObject>)
                    std::erase_if(o.lines, [bottom](const TextLine& l) { return l.baseline > bottom; });
            }
        },
        object);
}

// A logo that does not decode leaves its place blank: the report still
// prints, as it does without a logo.
std::optional<DecodedPicture> PictureOrNothing(std::string_view bytes)
{
    try {
        return DecodePicture(bytes);
    } catch (const plat::Exception&) {
        return std::nullopt;
    }
}

bool HasFrame(const Frame& f)
{
    return f.left || f.top || f.right || f.bottom;
}

// One Prepare: the state that changes while the pages fill.
class Run final : public ExprContext, public ReportScript {
public:
    // The tables are indexed by the template's ids and slots, so these must stay below idCount and
    // slotCount. The time is taken once here, so the whole report shows the same one.
    Run(const ReportTemplate& t, const ReportBindings& b, PageSink& sink)
        : t_(t), b_(b), sink_(sink), visible_(static_cast<std::size_t>(t.idCount), 1), fill_(static_cast<std::size_t>(t.idCount), kNoColor),
          fields_(static_cast<std::size_t>(t.slotCount), nullptr), now_(b.now ? *b.now : plat::Now())
    {
        // Copies of the template's settings: what handlers change through SetVisible and SetFill
        // lasts for this run and leaves the template as it was.
        t.ForEachBand([this](const Band& band) {
            visible_[Index(band.id)] = band.visible;
            for (const ReportObject& o : band.objects) {
                visible_[Index(o.id)] = o.visible;
                fill_[Index(o.id)] = o.fill;
            }
        });
    }

    // The last page is handed over here because NewPage only passes on the page before the one it
    // starts. A report without rows still gives one page, with its header and footer.
    void Prepare()
    {
        NewPage();
        for (const DataBand& d : t_.data)
            PrintData(d, 0);
        if (t_.summary)
            PrintBand(*t_.summary);
        sink_.Page(std::move(page_));
        sink_.Finish(std::move(outline_), t_.title);
    }

    // --- ExprContext ---------------------------------------------------------
    const plat::TField& Field(const ExprNode& node) override
    {
        // Looked up by name once per slot and kept for the rest of the run, so a data set's field
        // objects must stay in place while the report prints.
        const plat::TField*& cached = fields_[Index(node.slot)];
        if (!cached)
            cached = &DataSet(node.name).FieldByName(node.field);
        return *cached;
    }

    plat::Variant Variable(const std::string& name) override
    {
        // A value set by a handler through SetVariable wins over the getValue callback; a name
        // that neither one fills gives a default Variant.
        const auto found = script_.find(name);
        if (found != script_.end())
            return found->second;
        plat::Variant value;
        if (b_.getValue)
            b_.getValue(name, value);
        return value;
    }

    int Page() const override { return pages_; }
    plat::TDateTime Now() const override { return now_; }
    int Count(const std::string& band) const override { return Count(std::string_view(band)); }

    // --- ReportScript --------------------------------------------------------
    void SetVariable(const std::string& name, plat::Variant value) override { script_[name] = std::move(value); }
    bool Visible(std::string_view name) const override { return visible_[Index(IdOf(name))] != 0; }
    void SetVisible(std::string_view name, bool visible) override { visible_[Index(IdOf(name))] = visible; }
    void SetFill(std::string_view object, Color fill) override { fill_[Index(IdOf(object))] = fill; }

    int Count(std::string_view band) const override
    {
        const auto found = counts_.find(std::string(band));
        return found == counts_.end() ? 0 : found->second;
    }

    plat::TClientDataSet& DataSet(std::string_view name) const override
    {
        const auto found = b_.dataSets.find(name);
        if (found == b_.dataSets.end() || !found->second)
            throw plat::Exception("El conjunto de datos '" + std::string(name) + "' no está enlazado al reporte");
        return *found->second;
    }

private:
    static std::size_t Index(int id) { return static_cast<std::size_t>(id); }

    int IdOf(std::string_view name) const
    {
        const auto found = t_.ids.find(name);
        if (found == t_.ids.end())
            throw plat::Exception("La plantilla " + t_.name + " no tiene una banda ni un objeto '" + std::string(name) + "'");
        return found->second;
    }

    // --- Pages ---------------------------------------------------------------
    // The page header and footer, then the headers that reprint for the
    // first `reprint` data bands whose rows are still printing.
    void NewPage(std::size_t reprint)
    {
        const PageSetup& s = t_.page;
        const std::size_t lastCount = page_.objects.size();
        if (pages_ > 0)
            sink_.Page(std::move(page_));
        page_ = rpt::Page{s.width, s.height, {}};
        page_.objects.reserve(lastCount);  // pages of a report are alike: no growing by copies
        ++pages_;
        // Set before the first Place, which takes bottom_ as its limit. pages_ already counts the
        // new page, so an expression in the header gets the new number.
        y_ = s.marginTop;
        bottom_ = s.height - s.marginBottom;
        hasBody_ = false;
        if (t_.pageHeader)
            if (auto header = LayoutBand(*t_.pageHeader)) {
                Place(*header, y_);
                y_ += header->height;
            }
        if (t_.pageFooter)
            if (auto footer = LayoutBand(*t_.pageFooter)) {
                // Placed before the body's limit moves above it, or it would clip itself away.
                Place(*footer, bottom_ - footer->height);
                bottom_ -= footer->height;
            }
        // Not body: a row that does not fit below them is placed and cut, not sent to yet another page.
        for (std::size_t i = 0; i < reprint && i < printing_.size(); ++i)
            for (const Band& header : printing_[i]->header)
                if (header.reprintOnNewPage)
                    if (auto laid = LayoutBand(header)) {
                        Place(*laid, y_);
                        y_ += laid->height;
                    }
    }

    void NewPage() { NewPage(printing_.size()); }

    void Place(BandOutput& band, double top)
    {
        std::vector<PageObject>& objects = page_.objects;
        // When headers have used up the page, top lies below bottom_ and the limit becomes top, so
        // Clip never gets a limit above the band's own start.
        const double limit = std::max(bottom_, top);
        for (PageObject& o : band.objects) {
            Shift(o, top);
            // The 1e-6 mm keeps rounding in the summed heights from cutting a band that ends just
            // at the limit. Clip needs the heights on the page, so it comes after Shift.
            if (top + band.height > limit + 1e-6)
                Clip(o, limit);
            objects.push_back(std::move(o));
        }
    }

    // A band goes where the last one ended, or to a new page when it does
    // not fit there; false when it is hidden.
    bool PrintBand(const Band& band)
    {
        std::optional<BandOutput> laid = LayoutBand(band);
        if (!laid)
            return false;
        // Laid out before the break: its handlers ran once, with its own row.
        while (!Fits(laid->height))
            Break();
        Place(*laid, y_);
        y_ += laid->height;
        hasBody_ = true;
        return true;
    }

    // With y_ at 200 and bottom_ at 265 a band of 65 fits and one of 66 does not. On a page
    // without body it goes in however tall it is, and Place cuts it.
    bool Fits(double height) const { return !hasBody_ || y_ + height <= bottom_ + 1e-6; }

    // --- Rows kept together ----------------------------------------------------
    // Where a kept row began: what of the page, of the outline and of the
    // printing data bands came before it.
    struct KeptRow {
        int page = 0;
        std::size_t objects = 0;
        double y = 0;
        std::size_t outline = 0;
        std::size_t printing = 0;
        bool movable = false;  // it began below other body on its page
    };

    KeptRow KeepFromHere() const
    {
        // printing_ already holds the row's own data band, so that band's headers are reprinted
        // above a moved row, while headers of its details travel with it as objects already
        // placed.
        return KeptRow{pages_, page_.objects.size(), y_, outline_.size(), printing_.size(), hasBody_};
    }

    // The outermost kept row begun on this page below other body goes on
    // the next page with what it printed so far; else an ordinary break.
    // Each move leaves one movable row fewer, so a row taller than a page
    // ends in ordinary breaks.
    void Break()
    {
        // kept_ runs from the outermost row inwards, so the first match takes the rows inside it
        // along. A row begun on an earlier page is passed over, since that page may already be
        // with the sink.
        const auto row =
            std::find_if(kept_.begin(), kept_.end(), [this](const KeptRow& k) { return k.page == pages_ && k.movable; });
        if (row == kept_.end()) {
            NewPage();
            return;
        }
        // A copy, since the loop below rewrites *row while still measuring from its old values.
        const KeptRow from = *row;
        const auto first = page_.objects.begin() + static_cast<std::ptrdiff_t>(from.objects);
        // Taken out before NewPage, which hands page_ to the sink with what is left on it.
        std::vector<PageObject> moved(std::make_move_iterator(first), std::make_move_iterator(page_.objects.end()));
        page_.objects.erase(first, page_.objects.end());
        const double end = y_;
        NewPage(from.printing);
        // The new page's headers decide top: a row begun at y 200, with headers ending at 35,
        // gives a shift of -165, and a print position of 240 becomes 75.
        const double top = y_, shift = top - from.y;
        for (auto k = row; k != kept_.end(); ++k) {
            k->page = pages_;
            // With 5 objects already on the new page and the moved row starting at object 40, an
            // inner row that began at object 46 now begins at 11.
            k->objects = page_.objects.size() + (k->objects - from.objects);
            k->y += shift;
            // A row now at the top of the body has nothing above it to leave behind; an inner row
            // further down can still move by itself at a later break.
            k->movable = k->y > top + 1e-6;
        }
        for (PageObject& o : moved) {
            Shift(o, shift);
            page_.objects.push_back(std::move(o));
        }
        // Outline entries made since the row began point at what moved. Their pages count from 0,
        // hence pages_ - 1.
        for (std::size_t i = from.outline; i < outline_.size(); ++i) {
            outline_[i].page = pages_ - 1;
            outline_[i].y += shift;
        }
        y_ = end + shift;
        // The page has body if the moved part took up height or left objects. When it did neither,
        // the page still takes the next band whatever its height.
        hasBody_ = y_ > top + 1e-6 || !moved.empty();
    }

    // --- Data bands ----------------------------------------------------------
    void PrintData(const DataBand& d, int level)
    {
        plat::TClientDataSet& ds = DataSet(d.dataset);
        ds.First();
        const bool empty = ds.Eof();
        if (empty && !d.printIfEmpty)
            return;
        PrintBands(d.header);
        // From here until the pop a new page repeats this band's headers. The header above and the
        // footer below print outside that span, so a break caused by them does not reprint it.
        printing_.push_back(&d);
        if (empty) {
            PrintRow(d, level);
        } else {
            for (int row = 0; !ds.Eof(); ds.Next(), ++row) {
                if (!d.printIfDetailEmpty && AllDetailsEmpty(d))
                    continue;
                // row also counts skipped rows, so hasBody_ is what keeps a page that has no body
                // yet from being left blank.
                if (d.newPagePerRow && row > 0 && hasBody_)
                    NewPage();
                PrintRow(d, level);
            }
        }
        printing_.pop_back();
        PrintBands(d.footer);
    }

    bool AllDetailsEmpty(const DataBand& d) const
    {
        // A band without details is never skipped on their account: all_of alone is true for an
        // empty list and would drop its rows when printIfDetailEmpty is off.
        return !d.details.empty() &&
               std::all_of(d.details.begin(), d.details.end(), [this](const DataBand& detail) { return DataSet(detail.dataset).IsEmpty(); });
    }

    void PrintRow(const DataBand& d, int level)
    {
        // Noted before anything of the row prints, so that a break within its own band, its
        // children or its details can take the whole row along.
        if (d.keepTogether)
            kept_.push_back(KeepFromHere());
        int& count = counts_[d.row.name];
        ++count;  // the row sees its own number
        const double top = y_;
        const int page = pages_;
        if (!PrintBand(d.row)) {
            // A hidden row does not count, so the next one gets the same number. Its children and
            // details still print.
            --counts_[d.row.name];
        } else if (d.outline) {
            // top is good only while the page stays the same; after a break the entry points at
            // the new page's top margin and not at the band itself.
            const bool moved = pages_ != page;
            outline_.push_back(OutlineItem{MemoValue(*d.outline, ""), pages_ - 1,
                                               moved ? t_.page.marginTop : top, level});
        }
        PrintBands(d.children);
        for (const DataBand& detail : d.details)
            PrintData(detail, level + 1);
        if (d.keepTogether)
            kept_.pop_back();
    }

    void PrintBands(const std::vector<Band>& bands)
    {
        for (const Band& b : bands)
            PrintBand(b);
    }

    // --- Bands and objects ---------------------------------------------------
    void RunHandler(const std::string& handler, const std::string& owner)
    {
        if (handler.empty())
            return;
        try {
            // CheckBindings has made sure the name is there, so the result of find is used without
            // a test.
            b_.handlers.find(handler)->second(*this);
        } catch (...) {
            plat::RethrowWithContext(owner);
        }
    }

    std::optional<BandOutput> LayoutBand(const Band& band)
    {
        // Run before the visibility is read, so that a handler can show or hide its own band or
        // object. What it sets stays for later rows too, until something sets it again.
        RunHandler(band.beforePrint, band.name);
        if (!visible_[Index(band.id)])
            return std::nullopt;
        BandOutput out{band.height, {}};
        for (const ReportObject& o : band.objects) {
            RunHandler(o.beforePrint, o.name);
            if (!visible_[Index(o.id)])
                continue;
            try {
                LayoutObject(o, out);
            } catch (...) {
                plat::RethrowWithContext(o.name.empty() ? band.name : o.name);
            }
        }
        return out;
    }

    void LayoutObject(const ReportObject& o, BandOutput& band)
    {
        Rect box = o.box;
        box.x += t_.page.marginLeft;
        switch (o.kind) {
        case ReportObject::Kind::Text: LayoutText(o, box, band); break;
        case ReportObject::Kind::Picture: LayoutPicture(o, box, band); break;
        case ReportObject::Kind::Line:
            band.objects.emplace_back(LineObject{box.x, box.y, box.x + box.width, box.y + box.height, o.frame.width, o.frame.color});
            break;
        case ReportObject::Kind::Rect: band.objects.emplace_back(RectObject{box, fill_[Index(o.id)], o.frame}); break;
        }
    }

    void LayoutText(const ReportObject& o, Rect box, BandOutput& band)
    {
        const Color fill = fill_[Index(o.id)];
        std::string value = MemoValue(o.text, o.format);
        if (b_.translateText && o.text.IsLiteral() && !value.empty())
            if (std::optional<std::string> translated = b_.translateText(value))
                value = std::move(*translated);
        if (value.empty() && fill == kNoColor && !HasFrame(o.frame))
            return;  // nothing to see
        const StyledText styled = o.richText ? StripBoldTags(value) : PlainText(value);
        TextObject text;
        if (!styled.text.empty())
            text.lines = rpt::LayoutText(styled, TextBoxStyle{o.font, o.halign, o.valign, o.wordWrap, o.stretch}, box);
        text.box = box;
        text.font = o.font;
        text.halign = o.halign;
        text.valign = o.valign;
        text.fill = fill;
        text.frame = o.frame;
        text.text = styled.text;
        text.name = o.name;
        // A stretched text can make the band taller but not shorter: one at y 2 with height 18
        // raises a band of 10 to 20.
        if (o.stretch)
            band.height = std::max(band.height, box.y + box.height);
        band.objects.emplace_back(std::move(text));
    }

    void LayoutPicture(const ReportObject& o, const Rect& box, BandOutput& band)
    {
        const plat::TField& field = FieldOf(o);
        if (field.IsNull())
            return;
        const std::string bytes = field.AsString();
        // Compared by content and not by field, so two fields holding the same logo share the
        // result. A picture that did not decode is remembered too and not tried again while its
        // bytes repeat.
        if (bytes != lastPictureBytes_) {  // the logo of every page is decoded once
            lastPictureBytes_ = bytes;
            lastPicture_ = PictureOrNothing(bytes);
            lastPixels_ = lastPicture_ ? Pixels(lastPicture_->rgb) : Pixels();
        }
        if (!lastPicture_ || box.width <= 0 || box.height <= 0)
            return;
        const DecodedPicture& p = *lastPicture_;
        // The smaller ratio fits both ways: 400 x 100 pixels in a box of 60 x 30 mm give 0.15, so
        // 60 x 15 mm, put 7.5 mm down when centred or at the top left otherwise.
        const double scale = std::min(box.width / p.width, box.height / p.height);
        const double w = p.width * scale, h = p.height * scale;
        const Rect at = o.center ? Rect{box.x + (box.width - w) / 2, box.y + (box.height - h) / 2, w, h} : Rect{box.x, box.y, w, h};
        band.objects.emplace_back(PictureObject{at, p.width, p.height, lastPixels_, o.name});
    }

    const plat::TField& FieldOf(const ReportObject& o)
    {
        // The same cache as in Field, so a slot shared by an object and an expression must mean
        // the same field.
        const plat::TField*& cached = fields_[Index(o.slot)];
        if (!cached)
            cached = &DataSet(o.dataset).FieldByName(o.field);
        return *cached;
    }

    std::string MemoValue(const MemoText& memo, const std::string& format)
    {
        // A literal memo comes back as it is; in the others the format applies to each
        // expression's value and not to the text between them.
        if (memo.IsLiteral())
            return memo.Parts().empty() ? std::string() : memo.Parts()[0].literal;
        std::string out;
        for (const MemoPart& part : memo.Parts()) {
            out += part.literal;
            if (part.expr)
                out += Display(Evaluate(*part.expr, *this), format);
        }
        return out;
    }

    // The memo's format applies to numbers; other values print their own
    // text (a field its display text).
    static std::string Display(const ExprValue& v, const std::string& format)
    {
        if (!format.empty() && v.formattable) {
            if (v.value.IsNumeric())
                return plat::Format(format, {v.value});
            if (v.value.IsNull())
                return {};
        }
        return v.text ? *v.text : v.value.ToText();
    }

    const ReportTemplate& t_;
    const ReportBindings& b_;
    PageSink& sink_;
    std::vector<char> visible_;
    std::vector<Color> fill_;
    std::vector<const plat::TField*> fields_;
    std::map<std::string, plat::Variant, std::less<>> script_;
    std::unordered_map<std::string, int> counts_;
    plat::TDateTime now_;
    rpt::Page page_;  // the one filling; the earlier ones are the sink's
    int pages_ = 0;
    std::vector<OutlineItem> outline_;
    double y_ = 0;
    double bottom_ = 0;
    bool hasBody_ = false;
    std::vector<const DataBand*> printing_;  // data bands whose rows are printing, outermost first
    std::vector<KeptRow> kept_;               // kept rows printing, outermost first
    std::string lastPictureBytes_;
    std::optional<DecodedPicture> lastPicture_;
    Pixels lastPixels_;  // shared by every page that shows the picture
};

// The whole report in memory, for the preview and the outputs that need it.
class Collector final : public PageSink {
public:
    explicit Collector(PreparedReport& out) : out_(out) {}
    void Page(rpt::Page&& page) override { out_.pages.push_back(std::move(page)); }
    void Finish(std::vector<OutlineItem> outline, std::string title) override
    {
        out_.outline = std::move(outline);
        out_.title = std::move(title);
    }

private:
    PreparedReport& out_;
};

// Every name the template binds must be bound before a run starts, so
// that a misspelt one fails at once and not on page 300.
void CheckBindings(const ReportTemplate& t, const ReportBindings& b)
{
    auto dataSet = [&](const std::string& name, const std::string& user) {
        if (!b.dataSets.contains(name) || !b.dataSets.find(name)->second)
            throw plat::Exception("La plantilla " + t.name + " usa el conjunto de datos '" + name + "' en " + user +
                                  ", que no está enlazado al reporte");
    };
    auto handler = [&](const std::string& name, const std::string& user) {
        if (!name.empty() && !b.handlers.contains(name))
            throw plat::Exception("La plantilla " + t.name + " usa el manejador '" + name + "' en " + user +
                                  ", que no está definido");
    };
    auto memo = [&](const MemoText& text, const std::string& user) {
        text.ForEachNode([&](const ExprNode& n) {
            // Only nodes that read a field need a data set. Variables are not checked here, since
            // Run asks for them while it prints.
            if (n.kind == ExprNode::Kind::FieldText || n.kind == ExprNode::Kind::FieldValue)
                dataSet(n.name, user);
        });
    };
    t.ForEachBand([&](const Band& band) {
        handler(band.beforePrint, band.name);
        for (const ReportObject& o : band.objects) {
            handler(o.beforePrint, o.name);
            memo(o.text, o.name);
            if (o.kind == ReportObject::Kind::Picture)
                dataSet(o.dataset, o.name);
        }
    });
    std::function<void(const DataBand&)> data = [&](const DataBand& d) {
        dataSet(d.dataset, d.row.name);
        if (d.outline)
            memo(*d.outline, d.row.name);
        for (const DataBand& detail : d.details)
            data(detail);
    };
    for (const DataBand& d : t.data)
        data(d);
}

}  // namespace

ReportEngine::ReportEngine(const ReportTemplate& report, ReportBindings bindings)
    : report_(report), bindings_(std::move(bindings))
{
    CheckBindings(report_, bindings_);
}

PreparedReport ReportEngine::Prepare()
{
    PreparedReport out;
    Collector collector(out);
    Prepare(collector);
    return out;
}

void ReportEngine::Prepare(PageSink& sink)
{
    // The scope needs a name: an unnamed one would be destroyed before Run starts printing.
    const plat::FormatSettingsScope scope(bindings_.formatSettings);
    // A new Run each time, so counts, script variables, visibility and fills start afresh on every
    // call.
    Run(report_, bindings_, sink).Prepare();
}

}  // namespace rpt
