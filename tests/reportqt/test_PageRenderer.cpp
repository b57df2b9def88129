/*
 * Draws small hand-built pages into an image with PageRenderer and checks single pixels or counts
 * dark ones. Positions in the tests are in millimetres, and render, at and inkIn turn them into
 * pixels with the same kScale, so a page of 100 mm becomes an image of 400 pixels. The image
 * starts out white, so another colour at a point means that something was drawn there.
 */
#include "report/qt/PageRenderer.h"

#include "QtTestApp.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace rpt;

namespace {

constexpr double kScale = 4;  // pixels per mm

QImage render(const Page& page)
{
    // Fonts need a running Qt application, so it is created before the first text is painted.
    QtTestApp();
    QImage image(static_cast<int>(page.width * kScale), static_cast<int>(page.height * kScale), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PageRenderer(painter, kScale).Draw(page);
    // The painter has to let go of the image before it is returned.
    painter.end();
    return image;
}

QColor at(const QImage& image, double xMm, double yMm)
{
    return image.pixelColor(static_cast<int>(xMm * kScale), static_cast<int>(yMm * kScale));
}

// Dark pixels inside a rectangle given in mm.
int inkIn(const QImage& image, Rect r)
{
    // Lightness below 128 counts as ink, so the pale pixels of smoothed glyph edges are ignored.
    // The right and bottom edges of the rectangle are left out.
    int ink = 0;
    for (int y = static_cast<int>(r.y * kScale); y < static_cast<int>((r.y + r.height) * kScale); ++y)
        for (int x = static_cast<int>(r.x * kScale); x < static_cast<int>((r.x + r.width) * kScale); ++x)
            if (image.pixelColor(x, y).lightness() < 128)
                ++ink;
    return ink;
}

Page smallPage()
{
    Page page;
    page.width = 100;
    page.height = 100;
    return page;
}

TextObject textAt(double x, double baseline, const std::string& text, double size = 20)
{
    TextObject t;
    t.font.size = size;
    t.box = {x, baseline - 8, 80, 10};
    t.text = text;
    t.lines.push_back({x, baseline, 0, text, {}});
    return t;
}

TEST(PageRenderer, FillsFramesLinesAndRectsWhereThePageSaysOnly)
{
    Page page = smallPage();
    RectObject filled;
    filled.box = {10, 10, 20, 20};
    filled.fill = 0xFF0000;
    filled.frame.left = true;
    filled.frame.width = 1;
    filled.frame.color = 0x0000FF;
    page.objects.emplace_back(filled);
    page.objects.emplace_back(LineObject{50, 0, 50, 100, 1, kBlack});
    const QImage image = render(page);

    EXPECT_EQ(at(image, 20, 20), QColor(Qt::red));
    EXPECT_EQ(at(image, 10, 20), QColor(Qt::blue)) << "left frame side";
    // The fill ends at x = 30; a right side 1 mm wide would turn this point blue.
    EXPECT_EQ(at(image, 29.5, 20), QColor(Qt::red)) << "no right side asked for";
    EXPECT_EQ(at(image, 35, 20), QColor(Qt::white));
    EXPECT_EQ(at(image, 50, 70), QColor(Qt::black));
    EXPECT_EQ(at(image, 52, 70), QColor(Qt::white));
}

TEST(PageRenderer, TextStandsOnItsBaselineAtItsX)
{
    Page page = smallPage();
    page.objects.emplace_back(textAt(20, 60, "MMMM"));
    const QImage image = render(page);

    EXPECT_GT(inkIn(image, {20, 54, 20, 6}), 200) << "capitals above the baseline";
    EXPECT_EQ(inkIn(image, {0, 0, 100, 50}), 0);
    EXPECT_EQ(inkIn(image, {0, 61, 100, 39}), 0) << "nothing below the baseline for capitals";
    EXPECT_EQ(inkIn(image, {0, 50, 19.5, 12}), 0) << "nothing before x";
    // Four M of 1706/2048 em at 20 pt end at 20 + 23.5 mm: the size is in points.
    EXPECT_GT(inkIn(image, {42, 54, 1.5, 6}), 0);
    EXPECT_EQ(inkIn(image, {44.5, 50, 50, 12}), 0);
}

TEST(PageRenderer, SpansAreDrawnInsteadOfTheLineTextAndBoldIsHeavier)
{
    Page regular = smallPage();
    TextObject t = textAt(10, 40, "IIII IIII");
    t.lines[0].spans = {{10, "IIII", false}, {60, "IIII", true}};
    regular.objects.emplace_back(t);
    const QImage image = render(regular);

    EXPECT_EQ(inkIn(image, {30, 30, 29, 12}), 0) << "the line's own text is not drawn";
    const int light = inkIn(image, {9, 30, 20, 12});
    const int heavy = inkIn(image, {59, 30, 20, 12});
    EXPECT_GT(light, 0);
    // Bold must give over a quarter more dark pixels than the same letters in regular.
    EXPECT_GT(heavy, light * 5 / 4);
}

TEST(PageRenderer, TextFillAndFontColour)
{
    Page page = smallPage();
    TextObject t = textAt(10, 40, "MMMM");
    t.box = {5, 25, 60, 20};
    t.fill = 0x00FF00;
    t.font.color = 0xFF0000;
    page.objects.emplace_back(t);
    const QImage image = render(page);

    // Inside the box, which starts at x = 5, but left of the text at x = 10, so the fill shows.
    EXPECT_EQ(at(image, 6, 26), QColor(Qt::green));
    bool red = false;
    // Walks along a row 2 mm above the baseline until it meets a pure red pixel; smoothed edges
    // mix with the green and would not match.
    for (int x = 10 * 4; x < 40 * 4 && !red; ++x)
        red = image.pixelColor(x, 38 * 4) == QColor(Qt::red);
    EXPECT_TRUE(red);
}

TEST(PageRenderer, PictureFillsItsBoxAndABrokenOneIsLeftOut)
{
    Page page = smallPage();
    PictureObject picture;
    picture.box = {60, 60, 20, 20};
    picture.pixelWidth = 2;
    picture.pixelHeight = 1;
    picture.rgb = {255, 0, 0, 0, 0, 255};
    page.objects.emplace_back(picture);
    PictureObject broken = picture;
    broken.box = {10, 60, 20, 20};
    // One byte short: 2 x 1 pixels of three bytes need 6.
    broken.rgb = std::vector<std::uint8_t>{255, 0, 0, 0, 0};
    page.objects.emplace_back(broken);
    const QImage image = render(page);

    // The two pixels stretch over a 20 mm box, so red covers about 60 to 70 and blue 70 to 80.
    EXPECT_EQ(at(image, 62, 70), QColor(Qt::red));
    EXPECT_EQ(at(image, 78, 70), QColor(Qt::blue));
    EXPECT_EQ(at(image, 58, 70), QColor(Qt::white));
    EXPECT_EQ(at(image, 20, 70), QColor(Qt::white));
}

}  // namespace
