/*
 * Checks how text is measured for layout: UTF-8 is turned into code page 1252 bytes, a font file
 * is picked from family and style, and widths and heights come back in millimetres. Expected sizes
 * are fractions of the em times the point size times millimetres per point. The measuring tests
 * share one FontMetrics instance, and the last one reaches it from several threads at once.
 */
#include "report/FontMetrics.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace rpt {
namespace {

// An inch has 72 points and 25.4 mm, so a point is about 0.353 mm and the em at 10 points about
// 3.53 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

struct WinAnsiCase {
    const char* name;
    std::string utf8;
    std::string bytes;
};

class ToWinAnsiTest : public ::testing::TestWithParam<WinAnsiCase> {};

TEST_P(ToWinAnsiTest, MapsToCodePage1252)
{
    EXPECT_EQ(ToWinAnsi(GetParam().utf8), GetParam().bytes);
}

// U+00A0 to U+00FF keep their value as a byte, while the block 0x80 to 0x9F holds characters from
// elsewhere, such as the euro at 0x80. The malformed case joins two literals because "\xC3b" would
// be read as one longer hex escape; its stray lead byte becomes one '?' and the b survives.
INSTANTIATE_TEST_SUITE_P(
    Characters, ToWinAnsiTest,
    ::testing::Values(WinAnsiCase{"Ascii", "NIT: 800.123", "NIT: 800.123"},
                      WinAnsiCase{"Latin1Letters", "Añoé", "A\xF1o\xE9"},
                      WinAnsiCase{"NoBreakSpaceAndY", "\u00A0\u00FF", "\xA0\xFF"},
                      WinAnsiCase{"EuroFirstOfHighBlock", "\u20AC", "\x80"},
                      WinAnsiCase{"QuotesAndDashes", "\u201C\u2013\u2014\u201D", "\x93\x96\x97\x94"},
                      WinAnsiCase{"YDiaeresisLastOfHighBlock", "\u0178", "\x9F"},
                      WinAnsiCase{"OutsideCodePage", "x\u4E2Dy", "x?y"},
                      WinAnsiCase{"C1ControlIsNotCp1252", "\u0081", "?"},
                      WinAnsiCase{"MalformedUtf8", std::string("a\xC3") + "b", "a?b"}),
    [](const auto& row) { return std::string(row.param.name); });

Font SansAt(double size, bool bold = false)
{
    Font f;
    f.size = size;
    f.bold = bold;
    return f;
}

TEST(FontFileTest, FamilyWeightAndSlantPickTheFile)
{
    Font f;
    EXPECT_NE(FontFile(f).find("LiberationSans-Regular.ttf"), std::string::npos);
    f.family = "Serif";
    f.bold = f.italic = true;
    EXPECT_NE(FontFile(f).find("LiberationSerif-BoldItalic.ttf"), std::string::npos);
    // Bold is still set from the Serif case, hence the Bold file.
    f.family = "Arial";  // unknown families fall back to Sans
    f.italic = false;
    EXPECT_NE(FontFile(f).find("LiberationSans-Bold.ttf"), std::string::npos);
}

TEST(FontMetricsTest, WidthsAreTheFacesAdvancesAtTheSize)
{
    // At 10 points M is 0.833 * 3.528, about 2.94 mm.
    const FontMetrics& m = FontMetrics::Shared();
    // The usual proportional face's advances, in thousandths of the em.
    EXPECT_NEAR(m.TextWidth(SansAt(10), "M"), 0.833 * 10 * kMmPerPoint, 1e-3);
    EXPECT_NEAR(m.TextWidth(SansAt(10), " "), 0.278 * 10 * kMmPerPoint, 5e-3);
    EXPECT_NEAR(m.TextWidth(SansAt(20), "Mi"), 2 * m.TextWidth(SansAt(10), "Mi"), 1e-9);
    // A text is as wide as the sum of its letters, with no kerning between them.
    EXPECT_NEAR(m.TextWidth(SansAt(10), "ab"), m.TextWidth(SansAt(10), "a") + m.TextWidth(SansAt(10), "b"), 1e-9);
    EXPECT_GT(m.TextWidth(SansAt(10, true), "Nivel"), m.TextWidth(SansAt(10), "Nivel"));
    EXPECT_DOUBLE_EQ(m.TextWidth(SansAt(10), ""), 0);
    // Non-ASCII letters are measured through the code page, not as '?'.
    EXPECT_NEAR(m.TextWidth(SansAt(10), "\u2014"), 1.0 * 10 * kMmPerPoint, 5e-3);
    // Measuring the two UTF-8 bytes of ñ separately would give a larger width than n.
    EXPECT_DOUBLE_EQ(m.TextWidth(SansAt(10), "ñ"), m.TextWidth(SansAt(10), "n"));
}

TEST(FontMetricsTest, MonoFaceHasOneAdvance)
{
    Font mono;
    mono.family = "Mono";
    const FontMetrics& m = FontMetrics::Shared();
    EXPECT_DOUBLE_EQ(m.TextWidth(mono, "iiii"), m.TextWidth(mono, "MMMM"));
}

TEST(FontMetricsTest, VerticalMetricsAddUpToTheLineHeight)
{
    const FontMetrics& m = FontMetrics::Shared();
    const Font f = SansAt(10);
    EXPECT_NEAR(m.Ascent(f), 0.905 * 10 * kMmPerPoint, 0.01);
    EXPECT_NEAR(m.Descent(f), 0.212 * 10 * kMmPerPoint, 0.01);
    EXPECT_GT(m.Descent(f), 0);
    // The face's line spacing is about 1.15 em: ascent, descent and its gap.
    EXPECT_GT(m.LineHeight(f), m.Ascent(f) + m.Descent(f));
    // Ascent and descent make 1.117 em; the gap adds about 0.032, which gives some 4.05 mm at 10
    // points.
    EXPECT_NEAR(m.LineHeight(f), 1.149 * 10 * kMmPerPoint, 0.02);
}

// No other test here measures with Serif italic, so the threads can meet while the face is first
// loaded. Each writes its own element, and the joins come before the reads, so the vector needs no
// lock.
TEST(FontMetricsTest, ThreadsLoadingTogetherSeeTheSameWidths)
{
    Font f;
    f.family = "Serif";
    f.italic = true;
    std::vector<double> widths(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < widths.size(); ++i)
        threads.emplace_back([&, i] { widths[i] = FontMetrics::Shared().TextWidth(f, "Endeudamiento"); });
    for (auto& t : threads)
        t.join();
    for (double w : widths)
        EXPECT_DOUBLE_EQ(w, widths.front());
    EXPECT_GT(widths.front(), 0);
}

}  // namespace
}  // namespace rpt
