#include "report/qt/TextFinder.h"

#include "QtTestApp.h"
#include "ReportFixtures.h"

#include <gtest/gtest.h>

using namespace rpt;

namespace {

// "Hoja N" on every page, "Total Ingresos" on page 3 (index 2).
class TextFinderTest : public ::testing::Test {
protected:
    void SetUp() override { QtTestApp(); }
    TextMatch find(const QString& needle, const TextMatch& from, bool forward, int startPage = 0) const
    {
        return TextFinder(report).Find(needle, from, forward, startPage);
    }
    PreparedReport report = fixtures::Report(4);
};

TEST_F(TextFinderTest, FindsCaseInsensitivelyFromTheStartPage)
{
    const TextMatch m = find(QStringLiteral("total INGRESOS"), {}, true, 1);
    EXPECT_EQ(m.page, 2);
    EXPECT_EQ(m.object, 1);
    EXPECT_EQ(m.start, 0);
    EXPECT_EQ(m.length, 14);
}

TEST_F(TextFinderTest, WalksForwardAndBackAcrossPagesAndStartsOverOnce)
{
    const struct {
        const char* name;
        int fromPage;  // -1: no previous match
        bool forward;
        int startPage;
        int expectedPage;
    } cases[] = {
        {"primera búsqueda en la página actual", -1, true, 2, 2},
        {"siguiente", 1, true, 0, 2},
        {"siguiente desde la última vuelve a la primera", 3, true, 0, 0},
        {"anterior", 2, false, 0, 1},
        {"anterior desde la primera va a la última", 0, false, 0, 3},
        {"primera búsqueda hacia atrás en la página actual", -1, false, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextMatch from;
        if (c.fromPage >= 0)
            from = find(QStringLiteral("hoja"), {}, true, c.fromPage);
        EXPECT_EQ(find(QStringLiteral("hoja"), from, c.forward, c.startPage).page, c.expectedPage);
    }
}

TEST_F(TextFinderTest, SeveralMatchesInOneLineComeInOrder)
{
    report.pages[0].objects.emplace_back(fixtures::Text(20, 40, "abc abc"));
    const TextMatch first = find(QStringLiteral("ABC"), {}, true);
    const TextMatch second = find(QStringLiteral("ABC"), first, true);
    EXPECT_EQ(first.start, 0);
    EXPECT_EQ(second.start, 4);
    EXPECT_EQ(second.page, 0);
    EXPECT_GT(second.box.x, first.box.x + first.box.width);
    EXPECT_EQ(find(QStringLiteral("ABC"), second, true).start, 0) << "the only line, starting over";
}

TEST_F(TextFinderTest, NothingFoundForAMissingOrEmptyText)
{
    EXPECT_FALSE(find(QStringLiteral("Egresos"), {}, true).Found());
    EXPECT_FALSE(find(QString(), {}, true).Found());
    EXPECT_FALSE(TextFinder(PreparedReport{}).Find(QStringLiteral("x"), {}, true, 0).Found());
}

TEST_F(TextFinderTest, TheBoxCoversTheMatchScaledToTheLaidOutWidth)
{
    TextObject t = fixtures::Text(20, 40, "NIT: 900123");
    report.pages[0].objects = {t};
    const TextMatch natural = find(QStringLiteral("900"), {}, true);
    t.lines[0].width = 80;  // far wider than the font's own: the box must follow the layout
    report.pages[0].objects = {t};
    const TextMatch stretched = find(QStringLiteral("900"), {}, true);

    EXPECT_GT(natural.box.x, 20);
    EXPECT_NEAR(natural.box.y + natural.box.height * 0.8, 40, natural.box.height * 0.3) << "around the baseline";
    const double factor = stretched.box.width / natural.box.width;
    EXPECT_NEAR(stretched.box.x - 20, (natural.box.x - 20) * factor, 1e-6);
}

}  // namespace
