#include "report/PageContentDeflater.h"

#include "platform/Exception.h"

#include <hpdf_objects.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>
#include <zlib.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace rpt {

namespace {

HPDF_Dict ContentsOf(HPDF_Page page)
{
    return static_cast<HPDF_PageAttr>(page->attr)->contents;
}

// The filter entry the library writes itself for a compressed stream.
HPDF_STATUS WriteFlateFilter(HPDF_Dict, HPDF_Stream stream)
{
    return HPDF_Stream_WriteStr(stream, "/Filter [ /FlateDecode ]\012");
}

// At the library's own level, so the file is as large as it makes it.
std::string Deflate(const std::string& raw)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw plat::Exception("Error al generar el PDF: memoria insuficiente");
    out.resize(size);
    return out;
}

std::vector<std::string> DeflateAll(std::vector<std::string> raw)
{
    for (std::string& r : raw)
        r = Deflate(r);
    return raw;
}

}  // namespace

PageContentDeflater::PageContentDeflater(std::size_t pagesPerBatch)
    : pagesPerBatch_(std::max<std::size_t>(pagesPerBatch, 1)),
      inFlight_(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 10) - 1)
{
}

PageContentDeflater::~PageContentDeflater()
{
    for (Batch& b : batches_)
        if (b.deflated.valid())
            b.deflated.wait();
}

void PageContentDeflater::Add(HPDF_Page page)
{
    const HPDF_Dict contents = ContentsOf(page);
    if (!(contents->filter & HPDF_STREAM_FILTER_FLATE_DECODE) || contents->write_fn)
        return;
    const HPDF_Stream stream = contents->stream;
    std::string raw(HPDF_Stream_Size(stream), '\0');
    auto size = static_cast<HPDF_UINT>(raw.size());
    if (size > 0 && (HPDF_Stream_Seek(stream, 0, HPDF_SEEK_SET) != HPDF_OK ||
                     HPDF_Stream_Read(stream, reinterpret_cast<HPDF_BYTE*>(raw.data()), &size) != HPDF_OK ||
                     size != raw.size()))
        return;  // left to the library
    pages_.push_back(page);
    raw_.push_back(std::move(raw));
    if (pages_.size() >= pagesPerBatch_)
        Submit();
}

void PageContentDeflater::Finish()
{
    Submit();
    while (!batches_.empty()) {
        PutBack(batches_.front());
        batches_.pop_front();
    }
}

void PageContentDeflater::Submit()
{
    if (pages_.empty())
        return;
    while (batches_.size() >= inFlight_) {
        PutBack(batches_.front());
        batches_.pop_front();
    }
    batches_.push_back(Batch{std::move(pages_), std::async(std::launch::async, DeflateAll, std::move(raw_))});
    pages_.clear();
    raw_.clear();
}

void PageContentDeflater::PutBack(Batch& batch)
{
    const std::vector<std::string> deflated = batch.deflated.get();
    for (std::size_t i = 0; i < batch.pages.size(); ++i) {
        const HPDF_Dict contents = ContentsOf(batch.pages[i]);
        HPDF_MemStream_FreeData(contents->stream);
        if (HPDF_Stream_Write(contents->stream, reinterpret_cast<const HPDF_BYTE*>(deflated[i].data()),
                              static_cast<HPDF_UINT>(deflated[i].size())) != HPDF_OK)
            throw plat::Exception("Error al generar el PDF: memoria insuficiente");
        contents->filter = HPDF_STREAM_FILTER_NONE;
        contents->write_fn = WriteFlateFilter;
    }
}

}  // namespace rpt
