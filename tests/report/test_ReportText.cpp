/*
 * Checks how text is laid out in a box and how that layout reaches a prepared report. Bold tags
 * are first stripped into plain text plus bold marks, then the layout breaks the text into lines,
 * and a line with bold is divided into spans. Expected positions are computed from the shared font
 * metrics rather than written as numbers, so they follow the font in use. The last test runs the
 * engine with a script handler that changes the fill before each row.
 */
#include "report/FontMetrics.h"
#include "report/ReportEngine.h"
#include "report/TextLayout.h"

#include "ReportTestData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReportTextLayout, BoldTagsBecomeSpansThatFollowEachOther)
{
    // Tags count in either case and leave no trace in the text, and the CR LF pair becomes a
    // single line feed.
    const rpt::StyledText styled = rpt::StripBoldTags("Error <b>12</b>: sin <B>datos</B>\r\nfin");
    EXPECT_EQ(styled.text, "Error 12: sin datos\nfin");
    rpt::Rect box{10, 20, 150, 5};
    const auto lines = rpt::LayoutText(styled, {}, box);
    ASSERT_EQ(lines.size(), 1u);  // a 5 mm box without stretch keeps the first line only
    const rpt::TextLine& line = lines[0];
    EXPECT_EQ(line.text, "Error 12: sin datos");
    // The spans alternate: "Error ", "12", ": sin " and "datos", with bold on the second and
    // fourth.
    ASSERT_EQ(line.spans.size(), 4u);
    EXPECT_EQ(line.spans[1].text, "12");
    EXPECT_TRUE(line.spans[1].bold);
    EXPECT_FALSE(line.spans[2].bold);
    rpt::Font bold;
    bold.bold = true;
    const rpt::FontMetrics& m = rpt::FontMetrics::Shared();
    // A span starts where the one before it ends, measured with the bold font because "12" is
    // bold.
    EXPECT_NEAR(line.spans[2].x, line.spans[1].x + m.TextWidth(bold, "12"), 1e-9);
    // Widths add up character by character, so the regular pieces can be measured joined together,
    // and the bold ones likewise.
    EXPECT_NEAR(line.width, m.TextWidth({}, "Error : sin ") + m.TextWidth(bold, "12datos"), 1e-9);
    // Text without tags carries no bold marks at all, instead of a list full of false.
    EXPECT_TRUE(rpt::StripBoldTags("sin etiquetas").bold.empty());
}

// x and line are codes for start, centre and end, not millimetres; the test turns them into
// positions once it knows the size of the text.
struct AlignCase {
    const char* name;
    rpt::HAlign h;
    rpt::VAlign v;
    double x;     // expected left of the line, from the box's left
    double line;  // expected top of the glyphs' cell, from the box's top
};

class ReportTextAlign : public ::testing::TestWithParam<AlignCase> {};

TEST_P(ReportTextAlign, PlacesTheLineInItsBox)
{
    const rpt::FontMetrics& m = rpt::FontMetrics::Shared();
    const rpt::Font f;
    const double w = m.TextWidth(f, "Valor");
    const double lh = m.LineHeight(f);
    rpt::Rect box{0, 0, 50, 20};
    rpt::TextBoxStyle style;
    style.halign = GetParam().h;
    style.valign = GetParam().v;
    const auto lines = rpt::LayoutText(rpt::PlainText("Valor"), style, box);
    ASSERT_EQ(lines.size(), 1u);
    // At the end the padding and the text's width are taken off the 50 mm; the centred position
    // leaves the padding out, as it is equal on both sides.
    const double expectX = GetParam().x < 0 ? 50 - rpt::kTextPadding - w : GetParam().x == 1 ? (50 - w) / 2 : rpt::kTextPadding;
    const double expectTop = GetParam().line < 0 ? 20 - rpt::kTextPaddingTop - lh : GetParam().line == 1 ? (20 - lh) / 2 : rpt::kTextPaddingTop;
    EXPECT_NEAR(lines[0].x, expectX, 1e-9);
    // Works back from the baseline to the top of the line: the height not used by ascent and
    // descent is split above and below. With a height of 5, ascent 4 and descent 0.5, the baseline
    // lies 0.25 + 4 under the top.
    EXPECT_NEAR(lines[0].baseline - (lh - m.Ascent(f) - m.Descent(f)) / 2 - m.Ascent(f), expectTop, 1e-9);
}

// x and line: 0 at the start, 1 centred, -1 at the end.
INSTANTIATE_TEST_SUITE_P(Alignments, ReportTextAlign,
                         ::testing::Values(AlignCase{"LeftTop", rpt::HAlign::Left, rpt::VAlign::Top, 0, 0},
                                           AlignCase{"CenterCenter", rpt::HAlign::Center, rpt::VAlign::Center, 1, 1},
                                           AlignCase{"RightBottom", rpt::HAlign::Right, rpt::VAlign::Bottom, -1, -1}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ReportTextLayout, WrapsAtWordsAndCutsWithoutWrap)
{
    rpt::Rect box{0, 0, 30, 5};
    rpt::TextBoxStyle style;
    // Stretch lets the layout raise the height of the box it is given, so box is an output as
    // well.
    style.stretch = true;
    const auto wrapped = rpt::LayoutText(rpt::PlainText("uno dos tres cuatro cinco seis siete"), style, box);
    ASSERT_GT(wrapped.size(), 1u);
    std::string joined;
    for (const rpt::TextLine& l : wrapped) {
        EXPECT_LE(l.width, 30 - 2 * rpt::kTextPadding + 1e-9);
        // The space at a break belongs to neither line; joining the lines with one space must give
        // back the original text, with no word lost or cut.
        EXPECT_NE(l.text.front(), ' ');
        joined += (joined.empty() ? "" : " ") + l.text;
    }
    EXPECT_EQ(joined, "uno dos tres cuatro cinco seis siete");
    // The new height is the lines plus the top padding counted twice, above and below.
    EXPECT_NEAR(box.height, static_cast<double>(wrapped.size()) * rpt::FontMetrics::Shared().LineHeight({}) + 2 * rpt::kTextPaddingTop, 1e-9);

    rpt::Rect fixed{0, 0, 30, 5};
    style.wordWrap = false;
    style.stretch = false;
    const auto cut = rpt::LayoutText(rpt::PlainText("uno dos tres cuatro cinco seis siete"), style, fixed);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_LE(cut[0].width, 30 - 2 * rpt::kTextPadding + 1e-9);
    // rfind from position 0 can match only at the start, so this asks whether the cut line is a
    // prefix of the text.
    EXPECT_EQ(std::string("uno dos tres cuatro cinco seis siete").rfind(cut[0].text, 0), 0u);
    EXPECT_DOUBLE_EQ(fixed.height, 5);
}

// The error report's body: log lines with bold tags, odd lines on grey.
TEST(ReportTextEngine, LogLinesRenderTagsAndOddLinesGetTheirFill)
{
    rptfx::ReportTestData data({{1, "1", "x", 0, 0, 0, {{"1", "<b>Empleado 1</b>: sin contrato", 0}, {"2", "segunda", 0}, {"3", "tercera", 0}}}});
    // Body is a top-level band with no master row to follow, so the details are read without their
    // filter and all three come out.
    data.details.SetFiltered(false);
    const rpt::ReportTemplate t = rpt::ReportTemplate::Parse(R"({
      "data": [{"name": "Body", "dataset": "cdsDetProto", "height": 5, "beforePrint": "Stripe", "objects": [
        {"name": "Line", "box": [0, 0, 195, 5], "text": "[cdsDetProto.\"NOM_CONC\"]", "richText": true, "stretch": true}]}]})",
                                                             "errores.json");
    rpt::ReportBindings b = data.Bindings();
    // Count already includes the row about to print: it gives 1, 2 and 3, so the first and third
    // rows turn grey. The even row sets kNoColor explicitly, because a fill set by the handler
    // could otherwise carry over from the row before.
    b.handlers["Stripe"] = [](rpt::ReportScript& s) { s.SetFill("Line", s.Count("Body") % 2 ? 0xE9E9E9 : rpt::kNoColor); };
    const rpt::PreparedReport r = rpt::ReportEngine(t, std::move(b)).Prepare();
    const auto lines = rptfx::Texts(r.pages.at(0), "Line");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->text, "Empleado 1: sin contrato");
    // Two spans: the bold "Empleado 1" and the regular rest of the line.
    ASSERT_EQ(lines[0]->lines.at(0).spans.size(), 2u);
    EXPECT_TRUE(lines[0]->lines[0].spans[0].bold);
    EXPECT_EQ(lines[0]->fill, 0xE9E9E9u);
    EXPECT_EQ(lines[1]->fill, rpt::kNoColor);
    EXPECT_EQ(lines[2]->fill, 0xE9E9E9u);
    // Rich text is on for this row too, but without tags the line needs no spans.
    EXPECT_TRUE(lines[1]->lines.at(0).spans.empty());
}

}  // namespace
