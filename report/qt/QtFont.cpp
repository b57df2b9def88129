/*
 * Turns a report font into a QFont by mapping its family name and working out the point size that
 * Qt will scale to the wanted device pixels.
 */
#include "report/qt/QtFont.h"

#include <QString>

#include <array>
#include <utility>

namespace rpt {

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;

QString qtFamily(const std::string& family)
{
    static const std::array<std::pair<const char*, const char*>, 3> kFamilies{{
        {"Sans", "Liberation Sans"},
        {"Serif", "Liberation Serif"},
        {"Mono", "Liberation Mono"},
    }};
    for (const auto& [ours, qt] : kFamilies)
        if (family == ours)
            return QString::fromLatin1(qt);
    return QStringLiteral("Liberation Sans");
}

}  // namespace

QFont QtFont(const Font& font, double pixelsPerMm, int deviceDpi)
{
    QFont qfont(qtFamily(font.family));
    // 12 points at 10 pixels per mm make 42.3 pixels; at 254 dpi that is 12 points again, and at
    // 127 dpi it is 24.
    const double pixels = font.size * kMmPerPoint * pixelsPerMm;
    // Points, not pixels: setPixelSize would round to whole pixels.
    const double points = pixels * 72.0 / (deviceDpi > 0 ? deviceDpi : 96);
    // Qt accepts only point sizes above zero.
    qfont.setPointSizeF(points > 0.01 ? points : 0.01);
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    qfont.setUnderline(font.underline);
    qfont.setKerning(false);
    qfont.setHintingPreference(QFont::PreferNoHinting);
    return qfont;
}

}  // namespace rpt
