/*
 * Paints a page's objects in list order, so later ones cover earlier ones. Draw sends each object
 * to the method for its type, and text and rectangles share drawFill and drawFrame. Positions
 * arrive in millimetres and are multiplied by scale_ at each painter call, leaving the painter's
 * own transform to the caller. Text is not laid out again here: lines and spans are drawn at the
 * positions already stored in them.
 */
#include "report/qt/PageRenderer.h"

#include "report/qt/QtFont.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <type_traits>
#include <variant>

namespace rpt {

namespace {

// Red is in the high byte of the low 24 bits: 0xFF8000 becomes 255, 128, 0.
QColor qtColor(Color color)
{
    return QColor(static_cast<int>((color >> 16) & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>(color & 0xFF));
}

QString qtText(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

PageRenderer::PageRenderer(QPainter& painter, double pixelsPerMm) : painter_(painter), scale_(pixelsPerMm) {}

void PageRenderer::Draw(const Page& page) const
{
    // Paired with restore, so the hints, pens and fonts set while drawing do not leak to the
    // caller.
    painter_.save();
    painter_.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    for (const PageObject& object : page.objects) {
        std::visit(
            [this](const auto& o) {
                using T = std::decay_t<decltype(o)>;
                if constexpr (std::is_same_v<T, TextObject>)
                    drawText(o);
                else if constexpr (std::is_same_v<T, PictureObject>)
                    drawPicture(o);
                else if constexpr (std::is_same_v<T, LineObject>)
                    drawLine(o);
                else
                    drawRect(o);
            },
            object);
    }
    painter_.restore();
}

// Fill, then text, then frame, so the background cannot hide the letters and the frame stays on
// top. A text without lines still gets its fill and frame.
void PageRenderer::drawText(const TextObject& text) const
{
    drawFill(text.box, text.fill);
    if (text.font.size > 0 && !text.lines.empty()) {
        const int dpi = painter_.device() ? painter_.device()->logicalDpiY() : 96;
        QFont regular = QtFont(text.font, scale_, dpi);
        painter_.setFont(regular);
        painter_.setPen(qtColor(text.font.color));
        QFont bold = regular;
        bold.setBold(true);
        QFont light = regular;
        light.setBold(false);
        for (const TextLine& line : text.lines) {
            if (line.spans.empty()) {
                painter_.drawText(QPointF(line.x * scale_, line.baseline * scale_), qtText(line.text));
                continue;
            }
            for (const TextSpan& span : line.spans) {
                painter_.setFont(span.bold ? bold : light);
                painter_.drawText(QPointF(span.x * scale_, line.baseline * scale_), qtText(span.text));
            }
            // The next line may have no spans and relies on the regular font being set.
            painter_.setFont(regular);
        }
    }
    drawFrame(text.box, text.frame);
}

void PageRenderer::drawPicture(const PictureObject& picture) const
{
    // Widened before multiplying, because a large picture's byte count can exceed an int.
    const auto needed =
        static_cast<std::size_t>(picture.pixelWidth) * static_cast<std::size_t>(picture.pixelHeight) * 3;
    if (picture.pixelWidth <= 0 || picture.pixelHeight <= 0 || picture.rgb.size() < needed)
        return;  // a broken picture is left out rather than stopping the page
    // QImage uses the picture's buffer without copying it, so the buffer must outlive the image.
    // The row length is given because QImage otherwise expects rows padded to 4 bytes: 5 pixels
    // take 15 bytes here, not 16.
    const QImage image(picture.rgb.data(), picture.pixelWidth, picture.pixelHeight, picture.pixelWidth * 3,
                       QImage::Format_RGB888);
    const Rect& b = picture.box;
    painter_.drawImage(QRectF(b.x * scale_, b.y * scale_, b.width * scale_, b.height * scale_), image);
}

void PageRenderer::drawLine(const LineObject& line) const
{
    // At 4 pixels per mm a 0.2 mm line is 0.8 pixels, so it gets width 0, which Qt draws one pixel
    // wide.
    painter_.setPen(QPen(qtColor(line.color), line.width * scale_ >= 1 ? line.width * scale_ : 0, Qt::SolidLine,
                         Qt::SquareCap));
    painter_.drawLine(QLineF(line.x1 * scale_, line.y1 * scale_, line.x2 * scale_, line.y2 * scale_));
}

void PageRenderer::drawRect(const RectObject& rect) const
{
    drawFill(rect.box, rect.fill);
    drawFrame(rect.box, rect.frame);
}

void PageRenderer::drawFill(const Rect& box, Color fill) const
{
    if (fill == kNoColor)
        return;
    painter_.fillRect(QRectF(box.x * scale_, box.y * scale_, box.width * scale_, box.height * scale_), qtColor(fill));
}

// Sides are drawn separately, so a frame may have any subset of them. Lines are centred on the
// box's edges, and the square caps extend them by half the pen width, which closes the corners.
void PageRenderer::drawFrame(const Rect& box, const Frame& frame) const
{
    if (!frame.left && !frame.top && !frame.right && !frame.bottom)
        return;
    const double width = frame.width * scale_;
    // Below a pixel a cosmetic pen keeps thin frames visible when zoomed out.
    painter_.setPen(QPen(qtColor(frame.color), width >= 1 ? width : 0, Qt::SolidLine, Qt::SquareCap));
    const double left = box.x * scale_, top = box.y * scale_;
    const double right = (box.x + box.width) * scale_, bottom = (box.y + box.height) * scale_;
    if (frame.left)
        painter_.drawLine(QLineF(left, top, left, bottom));
    if (frame.top)
        painter_.drawLine(QLineF(left, top, right, top));
    if (frame.right)
        painter_.drawLine(QLineF(right, top, right, bottom));
    if (frame.bottom)
        painter_.drawLine(QLineF(left, bottom, right, bottom));
}

}  // namespace rpt
