/*
 * Turns the JSON text of a template into a ReportTemplate, stopping at the first error. Load reads
 * the file and hands its text to Parse, which builds the JSON tree and runs a Loader over it. The
 * Loader goes from the root down through bands and objects, wraps the JSON objects it meets in
 * Props to check names and types, and fills the template in place. Ids, slots, data band names and
 * parsed memos pile up on the way, and names used in expressions are checked after the whole tree
 * is read. Content errors travel as ContentError up to Parse, which adds the source name.
 */
#include "report/ReportTemplate.h"

#include "data/JsonText.h"
#include "platform/Exception.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>

namespace rpt {

namespace {

using nlohmann::json;

// Far more than a template needs; the loader follows the nesting on the stack.
constexpr int kMaxJsonDepth = 64;

// A content error, raised with the JSON pointer of the value at fault.
struct ContentError {
    std::string path;
    std::string what;
};

// Being noreturn lets functions such as Choice, ReadColor and Memo end in a call to it without a
// return value. The root has an empty path, shown as "/" so that the message still names a place.
[[noreturn]] void Fail(const std::string& path, std::string what)
{
    throw ContentError{path.empty() ? "/" : path, std::move(what)};
}

const char* KindName(json::value_t t)
{
    switch (t) {
    case json::value_t::object: return "un objeto";
    case json::value_t::array: return "una lista";
    case json::value_t::string: return "un texto";
    case json::value_t::boolean: return "un valor lógico";
    case json::value_t::null: return "nulo";
    // Integers, unsigned integers and floats are separate kinds in the library; all of them land
    // here.
    default: return "un número";
    }
}

// Reads the properties of one JSON object, refusing the ones it does not
// know (a misspelt property would otherwise be ignored silently).
class Props {
public:
    // Keeps a reference to the JSON value, so the parsed tree must outlive the Props. The list of
    // known names is used up inside the constructor and not stored, since its backing array dies
    // with the caller's expression. A new property must be added to that list as well as read, or
    // templates using it are refused.
    Props(const json& value, std::string path, std::initializer_list<const char*> known)
        : value_(value), path_(std::move(path))
    {
        // Must come before the loop: items() also walks arrays, giving their indexes as keys, and
        // a list would then be reported as having an unknown property '0'.
        if (!value.is_object())
            Fail(path_, std::string("se esperaba un objeto y hay ") + KindName(value.type()));
        for (const auto& [key, _] : value.items())
            if (std::none_of(known.begin(), known.end(), [&name = key](const char* k) { return name == k; }))
                Fail(path_ + "/" + key, "propiedad desconocida '" + key + "'");
    }

    const std::string& Path() const { return path_; }
    std::string At(const char* key) const { return path_ + "/" + key; }
    bool Has(const char* key) const { return value_.contains(key); }
    const json& Get(const char* key) const { return value_.at(key); }

    // An absent property gives the fallback, but one that is present must have the right type: an
    // explicit null is an error, not a way to ask for the default.
    template <typename T>
    T Read(const char* key, T fallback) const
    {
        if (!Has(key))
            return fallback;
        const json& v = Get(key);
        // bool has to be tested before the arithmetic branch, because is_arithmetic is true for
        // bool too and would let a number through as a logical value.
        if constexpr (std::is_same_v<T, bool>) {
            if (!v.is_boolean())
                Fail(At(key), "se esperaba un valor lógico");
        } else if constexpr (std::is_arithmetic_v<T>) {
            if (!v.is_number())
                Fail(At(key), "se esperaba un número");
        } else {
            if (!v.is_string())
                Fail(At(key), "se esperaba un texto");
        }
        return v.get<T>();
    }

    // For measures where zero is allowed; a caller that needs more than zero checks that itself,
    // as Text does for the font size.
    double ReadSize(const char* key, double fallback) const
    {
        const double v = Read(key, fallback);
        if (v < 0)
            Fail(At(key), "el valor no puede ser negativo");
        return v;
    }

    const json& List(const char* key) const
    {
        // A shared empty list lets callers loop without asking whether the property exists. It is
        // static because the method returns a reference.
        static const json empty = json::array();
        if (!Has(key))
            return empty;
        if (!Get(key).is_array())
            Fail(At(key), "se esperaba una lista");
        return Get(key);
    }

private:
    const json& value_;
    std::string path_;
};

// Maps a word to its enum value by exact, case-sensitive match. An absent property and an empty
// string both give the fallback. Otherwise the error lists the table in order: "middle" for halign
// ends in "left, center, right, justify".
template <typename T>
T Choice(const Props& p, const char* key, std::initializer_list<std::pair<const char*, T>> table, T fallback)
{
    const std::string word = p.Read<std::string>(key, "");
    if (word.empty())
        return fallback;
    for (const auto& [name, value] : table)
        if (word == name)
            return value;
    std::string allowed;
    for (const auto& [name, _] : table)
        allowed += (allowed.empty() ? "" : ", ") + std::string(name);
    Fail(p.At(key), "valor '" + word + "' inválido; se esperaba uno de: " + allowed);
}

// "#RRGGBB", or a number in the designer's own convention: blue in the
// high byte (15329769 is the light grey E9E9E9).
Color ReadColor(const Props& p, const char* key, Color fallback)
{
    if (!p.Has(key))
        return fallback;
    const json& v = p.Get(key);
    // The upper bound keeps the number within three bytes. An integer outside the range, or one
    // with a decimal point, falls through to the error at the end.
    if (v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() <= 0xFFFFFF) {
        const auto bgr = static_cast<Color>(v.get<long long>());
        // Swaps the outer bytes and leaves green in place: 255 is 0x0000FF, red in the low byte,
        // and becomes 0xFF0000; 16711680 (0xFF0000) becomes 0x0000FF, blue.
        return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    }
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if (s == "none")
            return kNoColor;
        // Length and digits are checked first, so stoul cannot throw and the result stays within
        // 0xFFFFFF.
        if (s.size() == 7 && s[0] == '#' && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos)
            return static_cast<Color>(std::stoul(s.substr(1), nullptr, 16));
    }
    Fail(p.At(key), "color inválido; se esperaba \"#RRGGBB\", \"none\" o un número de color");
}

// The box has no default: an object without one is an error. The four numbers are taken as they
// come, with no check of sign or of fit within the band.
Rect ReadBox(const Props& p)
{
    if (!p.Has("box"))
        Fail(p.At("box"), "falta la posición \"box\": [x, y, ancho, alto]");
    const json& v = p.Get("box");
    if (!v.is_array() || v.size() != 4 || !std::all_of(v.begin(), v.end(), [](const json& n) { return n.is_number(); }))
        Fail(p.At("box"), "se esperaba [x, y, ancho, alto] en milímetros");
    return Rect{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
}

// Serves one load: it writes into the template given to it, which must outlive it, and gathers the
// names and memos that CheckNames needs at the end.
class Loader {
public:
    explicit Loader(ReportTemplate& t) : t_(t) {}

    // Reading order decides the numbering: ids are handed out as bands and objects are met, so
    // page header, page footer, data and summary get theirs in that order, whatever the order in
    // the JSON text.
    void Root(const json& root)
    {
        const Props p(root, "", {"title", "page", "variables", "pageHeader", "pageFooter", "data", "summary"});
        t_.title = p.Read<std::string>("title", "");
        if (p.Has("page"))
            Page(Props(p.Get("page"), p.At("page"), {"width", "height", "margins"}));
        const json& variables = p.List("variables");
        for (std::size_t i = 0; i < variables.size(); ++i) {
            if (!variables[i].is_string())
                Fail(p.At("variables") + "/" + std::to_string(i), "se esperaba el nombre de una variable");
            t_.variables.push_back(variables[i].get<std::string>());
        }
        if (p.Has("pageHeader"))
            t_.pageHeader = BandAt(p.Get("pageHeader"), p.At("pageHeader"));
        if (p.Has("pageFooter"))
            t_.pageFooter = BandAt(p.Get("pageFooter"), p.At("pageFooter"));
        const json& data = p.List("data");
        for (std::size_t i = 0; i < data.size(); ++i)
            t_.data.push_back(Data(data[i], p.At("data") + "/" + std::to_string(i)));
        if (p.Has("summary"))
            t_.summary = BandAt(p.Get("summary"), p.At("summary"));
        // Has to come last: a COUNT in the page header may name a data band that is read after it,
        // and the summary's memos must be gathered too.
        CheckNames();
    }

private:
    // Values not given keep the defaults already in PageSetup, so a template may set just one of
    // them.
    void Page(const Props& p)
    {
        PageSetup& s = t_.page;
        s.width = p.ReadSize("width", s.width);
        s.height = p.ReadSize("height", s.height);
        if (p.Has("margins")) {
            const json& m = p.Get("margins");
            if (m.is_number()) {
                s.marginLeft = s.marginTop = s.marginRight = s.marginBottom = m.get<double>();
            } else if (m.is_array() && m.size() == 4 && std::all_of(m.begin(), m.end(), [](const json& n) { return n.is_number(); })) {
                s.marginLeft = m[0].get<double>();
                s.marginTop = m[1].get<double>();
                s.marginRight = m[2].get<double>();
                s.marginBottom = m[3].get<double>();
            } else {
                Fail(p.At("margins"), "se esperaba un número o [izquierda, arriba, derecha, abajo]");
            }
        }
        // Checked after width, height and margins are all settled, since defaults take part: a
        // width of 15 alone fails, as the default margins of 10 on each side take 20.
        if (s.width <= s.marginLeft + s.marginRight || s.height <= s.marginTop + s.marginBottom)
            Fail(p.Path(), "las márgenes no dejan espacio en la página");
    }

    Band BandAt(const json& value, const std::string& path)
    {
        return BandOf(Props(value, path, {"name", "height", "visible", "beforePrint", "objects"}));
    }

    // The one reader that accepts reprintOnNewPage; in page bands, children, footers and the
    // summary the property is refused as unknown.
    Band HeaderAt(const json& value, const std::string& path)
    {
        const Props p(value, path, {"name", "height", "visible", "beforePrint", "objects", "reprintOnNewPage"});
        Band b = BandOf(p);
        b.reprintOnNewPage = p.Read("reprintOnNewPage", false);
        return b;
    }

    // Reads the part common to all bands from a Props whose owner has already checked the names,
    // so each caller's list must include the five properties read here. The band takes its id
    // before its objects take theirs.
    Band BandOf(const Props& p)
    {
        Band b;
        b.name = p.Read<std::string>("name", "");
        b.id = NewId(b.name, p.At("name"));
        b.height = p.ReadSize("height", 0);
        b.visible = p.Read("visible", true);
        b.beforePrint = p.Read<std::string>("beforePrint", "");
        const json& objects = p.List("objects");
        for (std::size_t i = 0; i < objects.size(); ++i)
            b.objects.push_back(Object(objects[i], p.At("objects") + "/" + std::to_string(i)));
        return b;
    }

    // The JSON object describes both the data band and its row: BandOf reads the row's own
    // properties from the same Props. Details recurse into this method, with the depth bounded by
    // the limit given to the JSON parser.
    DataBand Data(const json& value, const std::string& path)
    {
        const Props p(value, path,
                      {"name", "height", "visible", "beforePrint", "objects", "dataset", "newPagePerRow", "keepTogether",
                       "printIfEmpty", "printIfDetailEmpty", "outline", "header", "children", "details", "footer"});
        DataBand d;
        d.row = BandOf(p);
        // The name is optional for other bands but required here, because COUNT refers to a data
        // band by it. NewId has already refused a repeated name by this point.
        if (d.row.name.empty())
            Fail(p.At("name"), "una banda de datos necesita nombre");
        dataBands_.insert(d.row.name);
        d.dataset = p.Read<std::string>("dataset", "");
        if (d.dataset.empty())
            Fail(p.At("dataset"), "falta el conjunto de datos de la banda");
        d.newPagePerRow = p.Read("newPagePerRow", false);
        d.keepTogether = p.Read("keepTogether", false);
        d.printIfEmpty = p.Read("printIfEmpty", false);
        d.printIfDetailEmpty = p.Read("printIfDetailEmpty", true);
        // Asks for presence rather than text, so an outline given as an empty string still sets
        // the optional.
        if (p.Has("outline"))
            d.outline = Memo(p.Read<std::string>("outline", ""), p.At("outline"));
        d.header = Bands(p, "header", &Loader::HeaderAt);
        d.children = Bands(p, "children");
        const json& details = p.List("details");
        for (std::size_t i = 0; i < details.size(); ++i)
            d.details.push_back(Data(details[i], p.At("details") + "/" + std::to_string(i)));
        d.footer = Bands(p, "footer");
        return d;
    }

    using BandReader = Band (Loader::*)(const json&, const std::string&);

    // The reader is a pointer to member so that headers can go through HeaderAt while children and
    // footers use the plain band reader, with the same indexed paths in errors.
    std::vector<Band> Bands(const Props& p, const char* key, BandReader read = &Loader::BandAt)
    {
        std::vector<Band> bands;
        const json& list = p.List(key);
        for (std::size_t i = 0; i < list.size(); ++i)
            bands.push_back((this->*read)(list[i], p.At(key) + "/" + std::to_string(i)));
        return bands;
    }

    ReportObject Object(const json& value, const std::string& path)
    {
        // One list covers all kinds of object, because the names are checked before the type has
        // been read.
        const Props head(value, path,
                         {"type", "name", "box", "visible", "beforePrint", "text", "font", "halign", "valign", "wordWrap",
                          "stretch", "richText", "format", "fill", "frame", "field", "center", "width", "color"});
        ReportObject o;
        o.kind = Choice<ReportObject::Kind>(head, "type",
                                            {{"text", ReportObject::Kind::Text},
                                             {"picture", ReportObject::Kind::Picture},
                                             {"line", ReportObject::Kind::Line},
                                             {"rect", ReportObject::Kind::Rect}},
                                            ReportObject::Kind::Text);
        o.name = head.Read<std::string>("name", "");
        o.id = NewId(o.name, head.At("name"));
        o.box = ReadBox(head);
        o.visible = head.Read("visible", true);
        o.beforePrint = head.Read<std::string>("beforePrint", "");
        o.fill = ReadColor(head, "fill", kNoColor);
        if (head.Has("frame"))
            o.frame = FrameOf(Props(head.Get("frame"), head.At("frame"), {"left", "top", "right", "bottom", "all", "width", "color"}));
        switch (o.kind) {
        case ReportObject::Kind::Text: Text(head, o); break;
        case ReportObject::Kind::Picture: Picture(head, o); break;
        default:
            // For lines and rectangles, width and color at the object's top level win over those
            // inside "frame", which was read earlier and serves as the fallback: a frame width of
            // 0.5 with a width of 1 gives 1.
            o.frame.width = head.ReadSize("width", o.frame.width);
            o.frame.color = ReadColor(head, "color", o.frame.color);
            break;
        }
        return o;
    }

    void Text(const Props& p, ReportObject& o)
    {
        o.text = Memo(p.Read<std::string>("text", ""), p.At("text"));
        if (p.Has("font")) {
            const Props f(p.Get("font"), p.At("font"), {"family", "size", "bold", "italic", "underline", "color"});
            o.font.family = f.Read<std::string>("family", o.font.family);
            o.font.size = f.ReadSize("size", o.font.size);
            // ReadSize has already refused negative values; this catches zero, which it lets
            // through.
            if (o.font.size <= 0)
                Fail(f.At("size"), "el tamaño de la fuente debe ser mayor que cero");
            o.font.bold = f.Read("bold", false);
            o.font.italic = f.Read("italic", false);
            o.font.underline = f.Read("underline", false);
            o.font.color = ReadColor(f, "color", kBlack);
        }
        o.halign = Choice<HAlign>(p, "halign",
                                  {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right},
                                   {"justify", HAlign::Justify}},
                                  HAlign::Left);
        o.valign = Choice<VAlign>(p, "valign", {{"top", VAlign::Top}, {"center", VAlign::Center}, {"bottom", VAlign::Bottom}},
                                  VAlign::Top);
        o.wordWrap = p.Read("wordWrap", true);
        o.stretch = p.Read("stretch", false);
        o.richText = p.Read("richText", false);
        o.format = p.Read<std::string>("format", "");
    }

    void Picture(const Props& p, ReportObject& o)
    {
        // A missing field reads as an empty string, has no dot and fails below, so the field is
        // required.
        const std::string ref = p.Read<std::string>("field", "");
        const std::size_t dot = ref.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == ref.size())
            Fail(p.At("field"), "se esperaba el campo de la imagen como \"conjunto.CAMPO\"");
        // Splits at the first dot: "empresa.LOGO" gives dataset "empresa" and field "LOGO", and
        // any later dot stays in the field.
        o.dataset = ref.substr(0, dot);
        o.field = ref.substr(dot + 1);
        // Pictures draw slots from the same counter that Memo passes to MemoText::Parse, so the
        // two must go on sharing it for slots to stay distinct.
        o.slot = t_.slotCount++;
        o.center = p.Read("center", true);
    }

    static Frame FrameOf(const Props& p)
    {
        Frame f;
        // "all" is just the fallback for the four edges, so an edge can be taken away again: all
        // true with top false frames the left, right and bottom.
        const bool all = p.Read("all", false);
        f.left = p.Read("left", all);
        f.top = p.Read("top", all);
        f.right = p.Read("right", all);
        f.bottom = p.Read("bottom", all);
        f.width = p.ReadSize("width", f.width);
        f.color = ReadColor(p, "color", f.color);
        return f;
    }

    // Parses an expression text and keeps a copy with its JSON path, so that CheckNames can later
    // point at the property at fault. A parse error is rethrown as a ContentError to gain the same
    // path.
    MemoText Memo(const std::string& text, const std::string& path)
    {
        try {
            MemoText memo = MemoText::Parse(text, t_.slotCount);
            memos_.emplace_back(path, memo);
            return memo;
        } catch (const plat::Exception& e) {
            Fail(path, e.what());
        }
    }

    // An id is taken even without a name, so ids run from 0 to idCount - 1 with no gaps and can
    // index a run's state. Bands and objects share one set of names: a band and a text both called
    // "Total" clash.
    int NewId(const std::string& name, const std::string& path)
    {
        const int id = t_.idCount++;
        if (!name.empty() && !t_.ids.emplace(name, id).second)
            Fail(path, "nombre repetido '" + name + "'");
        return id;
    }

    // Once every band is known: COUNT names a data band, every variable is
    // declared (a misspelt one would print nothing).
    void CheckNames() const
    {
        const std::set<std::string, std::less<>> declared(t_.variables.begin(), t_.variables.end());
        for (const auto& [path, memo] : memos_)
            memo.ForEachNode([&, p = path](const ExprNode& n) {
                if (n.kind == ExprNode::Kind::Count && !dataBands_.contains(n.name))
                    Fail(p, "COUNT de una banda de datos desconocida '" + n.name + "'");
                if (n.kind == ExprNode::Kind::Variable && !declared.contains(n.name))
                    Fail(p, "variable no declarada '" + n.name + "'");
            });
    }

    ReportTemplate& t_;
    std::set<std::string, std::less<>> dataBands_;
    std::vector<std::pair<std::string, MemoText>> memos_;
};

std::string LineAndColumn(std::string_view text, std::size_t byte)
{
    const std::size_t at = std::min(byte > 0 ? byte - 1 : 0, text.size());
    const std::string_view before = text.substr(0, at);
    const auto line = std::count(before.begin(), before.end(), '\n') + 1;
    const std::size_t lastBreak = before.rfind('\n');
    const std::size_t column = lastBreak == std::string_view::npos ? at + 1 : at - lastBreak;
    return "línea " + std::to_string(line) + ", columna " + std::to_string(column);
}

}  // namespace

ReportTemplate ReportTemplate::Load(const std::string& path)
{
    // Binary mode keeps line ends as they are in the file, so byte positions in error messages
    // match it.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw plat::EInOutError("No se puede leer la plantilla " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path);
}

ReportTemplate ReportTemplate::Parse(std::string_view json, const std::string& source)
{
    ReportTemplate t;
    t.name = source;
    // Spelled in full because the parameter called json hides the alias of the same name.
    nlohmann::json root;
    try {
        root = data::ParseJsonText(json, kMaxJsonDepth);
    } catch (const data::EJsonText& e) {
        // Byte 0 stands for an error without a position, and the message then leaves the place
        // out.
        const std::string where = e.Byte() > 0 ? " (" + LineAndColumn(json, e.Byte()) + ")" : "";
        throw plat::Exception("Error en la plantilla " + source + where + ": " + e.what());
    }
    try {
        // The Props objects refer into root, which lives until this function returns. If loading
        // fails, the half-filled template is dropped with the exception and no caller sees it.
        Loader(t).Root(root);
    } catch (const ContentError& e) {
        throw plat::Exception("Error en la plantilla " + source + ", en " + e.path + ": " + e.what);
    }
    return t;
}

}  // namespace rpt
