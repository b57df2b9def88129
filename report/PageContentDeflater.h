#pragma once

// Compresses the pages' content streams on a few worker threads while the
// next pages are drawn, and hands each back, compressed, in the order the
// pages came: the caller writes page after page into its file without
// waiting for one compression at a time. The compressed pages are handed
// to `written` on the caller's thread, from Add (the earlier pages, once
// a few batches are in flight) or from Finish (all the rest). What a worker
// or `written` raises comes back from Add or Finish; destroyed before
// Finish, the pages not yet handed back are dropped.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rpt {

class PageContentDeflater {
public:
    using Written = std::function<void(std::string deflated)>;

    explicit PageContentDeflater(Written written, std::size_t pagesPerBatch = 32);
    ~PageContentDeflater();
    PageContentDeflater(const PageContentDeflater&) = delete;
    PageContentDeflater& operator=(const PageContentDeflater&) = delete;

    void Add(std::string raw);
    void Finish();

private:
    void Submit();
    void HandBack();
    void Work();

    Written written_;
    const std::size_t pagesPerBatch_;
    const std::size_t workerCount_;
    const std::size_t inFlight_;  // batches given out before the oldest is waited for
    std::vector<std::string> raw_;
    std::deque<std::future<std::vector<std::string>>> batches_;
    // A few workers for the whole document, started with the first batch:
    // a thread per batch would map and unmap a stack each time.
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<std::packaged_task<std::vector<std::string>()>> jobs_;
    bool stopping_ = false;
};

}  // namespace rpt
