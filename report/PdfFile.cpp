/*
 * Writes a PDF object by object and records where each one starts, for the cross-reference table
 * at the end. A number comes from Reserve, is written once through Object or Stream, and Close
 * ends the file. All output passes through Write, whose byte count supplies the offsets.
 */
#include "report/PdfFile.h"

#include "platform/Exception.h"

#include <cerrno>
#include <cinttypes>

namespace rpt {

PdfFile::PdfFile(const TargetFile& target)
    : target_(target), file_(std::fopen(target.TempPath().c_str(), "wb"), &std::fclose), buffer_(64 << 10)
{
    if (!file_)
        target_.Fail(errno);
    // setvbuf has to come before the first write on the stream.
    std::setvbuf(file_.get(), buffer_.data(), _IOFBF, buffer_.size());
    // The second line's bytes above 127 tell tools the file is binary.
    Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

int PdfFile::Reserve()
{
    // 0 means not yet written; no object can start there because the header comes first. Numbers
    // start at 1.
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size());
}

void PdfFile::Object(int number, std::string_view body)
{
    Start(number);
    Write(body);
    Write("\nendobj\n");
}

void PdfFile::Stream(int number, std::string_view entries, std::string_view data)
{
    Start(number);
    Write("<<");
    Write(entries);
    Write(" /Length " + std::to_string(data.size()) + " >>\nstream\n");
    Write(data);
    Write("\nendstream\nendobj\n");
}

void PdfFile::Close(int catalog, int info)
{
    const std::uint64_t xref = written_;
    // The extra entry is number 0, the head of the free list: three objects give "0 4".
    std::string table = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (const std::uint64_t offset : offsets_) {
        if (offset == 0)
            throw plat::Exception("Error al generar el PDF: un objeto reservado no se escribió");
        // Each entry must be exactly 20 bytes, blank and line end included, since readers find
        // entries by position.
        std::snprintf(entry, sizeof entry, "%010" PRIu64 " 00000 n \n", offset);
        table += entry;
    }
    table += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + std::to_string(catalog) +
             " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    Write(table);
    // Released first so that the file is not closed twice. fclose flushes the buffer, so a full
    // disk may show only here.
    std::FILE* file = file_.release();
    if (std::fclose(file) != 0)
        target_.Fail(errno);
}

void PdfFile::Start(int number)
{
    // at() raises for a number that was never reserved.
    std::uint64_t& offset = offsets_.at(static_cast<std::size_t>(number - 1));
    if (offset != 0)
        throw plat::Exception("Error al generar el PDF: el objeto " + std::to_string(number) + " se escribió dos veces");
    offset = written_;
    Write(std::to_string(number) + " 0 obj\n");
}

void PdfFile::Write(std::string_view bytes)
{
    if (!file_)
        throw plat::Exception("Error al generar el PDF: el archivo ya se cerró");
    // errno may still be 0 after a short write, so EIO stands in.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size())
        target_.Fail(errno ? errno : EIO);
    written_ += bytes.size();
}

}  // namespace rpt
