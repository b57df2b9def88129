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

// At the library's own level, so the file is as large as it makes it. One
// stream per worker, reset for each page: setting one up allocates a
// quarter megabyte, and mapping and unmapping that much per page would
// stall every other thread of the process.
class ZStream {
public:
    ZStream()
    {
        if (deflateInit(&z_, Z_DEFAULT_COMPRESSION) != Z_OK)
            throw plat::Exception("Error al generar el PDF: memoria insuficiente");
    }
    ~ZStream() { deflateEnd(&z_); }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;

    std::string Deflate(const std::string& raw)
    {
        std::string out(deflateBound(&z_, static_cast<uLong>(raw.size())), '\0');
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
        z_.avail_in = static_cast<uInt>(raw.size());
        z_.next_out = reinterpret_cast<Bytef*>(out.data());
        z_.avail_out = static_cast<uInt>(out.size());
        const int status = deflate(&z_, Z_FINISH);
        out.resize(out.size() - z_.avail_out);
        deflateReset(&z_);
        if (status != Z_STREAM_END)
            throw plat::Exception("Error al generar el PDF: memoria insuficiente");
        return out;
    }

private:
    z_stream z_{};
};

std::string Deflate(const std::string& raw)
{
    thread_local ZStream stream;
    return stream.Deflate(raw);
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
      workerCount_(std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4)),
      inFlight_(2 * workerCount_)
{
}

PageContentDeflater::~PageContentDeflater()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& w : workers_)
        w.join();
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
    if (workers_.empty())
        for (std::size_t i = 0; i < workerCount_; ++i)
            workers_.emplace_back([this] { Work(); });
    std::packaged_task<std::vector<std::string>()> job([raw = std::move(raw_)]() mutable { return DeflateAll(std::move(raw)); });
    batches_.push_back(Batch{std::move(pages_), job.get_future()});
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    work_.notify_one();
    pages_.clear();
    raw_.clear();
}

// A job's failure travels in its future.
void PageContentDeflater::Work()
{
    for (;;) {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_)
            return;
        std::packaged_task<std::vector<std::string>()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
    }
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
