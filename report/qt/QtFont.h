#pragma once
// The Qt face of a prepared report's font: the Liberation family the PDF
// embeds, sized in device pixels, without hinting or kerning so that a
// line takes the width the layout measured from the same font files.

#include "report/PreparedReport.h"

#include <QFont>

namespace rpt {

// pixelsPerMm: device pixels per millimetre; deviceDpi: the device's
// logical resolution, which Qt uses to turn points into pixels.
QFont QtFont(const Font& font, double pixelsPerMm, int deviceDpi);

}  // namespace rpt
