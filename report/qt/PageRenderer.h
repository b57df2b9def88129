#pragma once
// Draws one prepared page with QPainter: the same code paints the preview,
// the printer and the pictures of the tests, so they all show the same
// page. The caller places the page (the painter's origin is the page's
// top-left corner), paints its background and chooses the scale; the
// renderer keeps no reference to the painter beyond Draw. Never raises.

#include "report/PreparedReport.h"

class QPainter;

namespace rpt {

class PageRenderer {
public:
    // pixelsPerMm: device pixels of the painter's device per millimetre.
    PageRenderer(QPainter& painter, double pixelsPerMm);

    void Draw(const Page& page) const;

private:
    void drawText(const TextObject& text) const;
    void drawPicture(const PictureObject& picture) const;
    void drawLine(const LineObject& line) const;
    void drawRect(const RectObject& rect) const;
    void drawFill(const Rect& box, Color fill) const;
    void drawFrame(const Rect& box, const Frame& frame) const;

    QPainter& painter_;
    double scale_;
};

}  // namespace rpt
