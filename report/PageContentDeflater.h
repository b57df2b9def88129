#pragma once

// Compresses the pages' content streams on other threads while the PDF
// goes on, instead of all of them on one thread when the library saves
// the document. A complete page is handed over: its content bytes are
// taken out of the library's stream, deflated by a worker, and put back
// already compressed, the stream then stored as it is under a FlateDecode
// filter that this class writes into its dictionary. The file is the one
// the library would write itself, byte for byte in its streams' meaning.
//
// This reaches into libharu 2.3's page and dictionary records (its
// installed hpdf_pages.h and hpdf_objects.h); a page whose content is not
// set to be compressed, or whose dictionary has a write hook already, is
// left to the library. Only the thread that owns the document calls in.
// A worker that fails raises plat::Exception "Error al generar el PDF:
// memoria insuficiente" from Add or Finish.

#include <hpdf.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rpt {

class PageContentDeflater {
public:
    explicit PageContentDeflater(std::size_t pagesPerBatch = 32);
    ~PageContentDeflater();  // stops the workers; pages not yet put back are left as they are
    PageContentDeflater(const PageContentDeflater&) = delete;
    PageContentDeflater& operator=(const PageContentDeflater&) = delete;

    // The page is complete: nothing draws on it any more.
    void Add(HPDF_Page page);
    // Every page handed over has its compressed content back.
    void Finish();

private:
    struct Batch {
        std::vector<HPDF_Page> pages;
        std::future<std::vector<std::string>> deflated;
    };

    void Submit();
    void PutBack(Batch& batch);
    void Work();

    const std::size_t pagesPerBatch_;
    const std::size_t workerCount_;
    const std::size_t inFlight_;  // batches given out before the oldest is waited for
    std::vector<HPDF_Page> pages_;
    std::vector<std::string> raw_;
    std::deque<Batch> batches_;
    // A few workers for the whole document, started with the first batch:
    // a thread per batch would map and unmap a stack each time.
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<std::packaged_task<std::vector<std::string>()>> jobs_;
    bool stopping_ = false;
};

}  // namespace rpt
