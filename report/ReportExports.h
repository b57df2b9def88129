#pragma once

// The file outputs of a prepared report. Each writes into a temporary file
// beside the target and renames it over the target at the end, so a failure
// never leaves a half-written file under the target name; failures raise
// plat::Exception with a Spanish message naming the file.

#include "report/PreparedReport.h"

#include <string>

namespace rpt {

class ReportEngine;

// Fonts embedded, text kept as text (searchable, copyable), no permission
// restricted; the outline becomes the document's bookmarks.
void ExportPdf(const PreparedReport& report, const std::string& path);
// The same file straight from the engine: each page is written while the
// next ones are laid out, so a long report is never held whole.
void StreamPdf(ReportEngine& engine, const std::string& path);

// Each page's objects at their positions; pictures as PNG.
void ExportRtf(const PreparedReport& report, const std::string& path);

// Each page's text objects into cells by position, pictures included,
// pages one below the other on one sheet, on the next when a sheet's
// rows (1,048,576) are full.
void ExportXlsx(const PreparedReport& report, const std::string& path);

// The prepared report in a file of our own, to be shown again later
// without its data.
void SavePrepared(const PreparedReport& report, const std::string& path);
PreparedReport LoadPrepared(const std::string& path);

}  // namespace rpt
