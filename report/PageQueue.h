#pragma once

// Hands each page to another sink on a thread of its own, so that laying
// out the next pages and writing the last ones overlap. At most `depth`
// pages wait; the inner sink sees them in order, on that one thread. What
// the inner sink raises comes back to the caller from the next Page or from
// Finish. Destroyed before Finish (the preparation failed), the queue drops
// the pages still waiting and never finishes the inner sink.

#include "report/PageSink.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rpt {

class PageQueue final : public PageSink {
public:
    explicit PageQueue(PageSink& inner, std::size_t depth = 16);
    ~PageQueue() override;
    PageQueue(const PageQueue&) = delete;
    PageQueue& operator=(const PageQueue&) = delete;

    void Page(rpt::Page&& page) override;
    void Finish(std::vector<OutlineItem> outline, std::string title) override;

private:
    void Work();
    void RethrowFailure();

    PageSink& inner_;
    const std::size_t depth_;
    std::mutex mutex_;
    std::condition_variable ready_;  // a page, the end or a stop for the writer
    std::condition_variable room_;   // room or a failure for the caller
    std::deque<rpt::Page> pages_;
    std::deque<rpt::Page> written_;  // freed by the caller's thread, whose allocator holds them
    bool finishing_ = false;
    bool stopping_ = false;
    std::vector<OutlineItem> outline_;
    std::string title_;
    std::exception_ptr failure_;
    std::thread writer_;
};

}  // namespace rpt
