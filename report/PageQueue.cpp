/*
 * Passes pages from the caller to a writer thread through a bounded queue. Page waits for room and
 * Work takes pages out in order, then puts the used ones in written_ for the caller to free.
 * Finish lets the queue drain, joins the thread and rethrows its failure.
 */
#include "report/PageQueue.h"

#include <utility>

namespace rpt {

PageQueue::PageQueue(PageSink& inner, std::size_t depth)
    : inner_(inner), depth_(depth == 0 ? 1 : depth), writer_([this] { Work(); })
{
}

PageQueue::~PageQueue()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_one();
    if (writer_.joinable())
        writer_.join();
}

void PageQueue::Page(rpt::Page&& page)
{
    // Declared before the lock, so the used pages are freed after it is released.
    std::deque<rpt::Page> written;
    std::unique_lock lock(mutex_);
    // A failure must also end the wait, since a writer that has stopped makes no more room.
    room_.wait(lock, [this] { return pages_.size() < depth_ || failure_; });
    RethrowFailure();
    pages_.push_back(std::move(page));
    written.swap(written_);
    lock.unlock();
    ready_.notify_one();
}

void PageQueue::Finish(std::vector<OutlineItem> outline, std::string title)
{
    {
        const std::lock_guard lock(mutex_);
        RethrowFailure();
        outline_ = std::move(outline);
        title_ = std::move(title);
        finishing_ = true;
    }
    ready_.notify_one();
    writer_.join();
    // The thread has been joined, so failure_ can be read without the lock.
    RethrowFailure();
}

void PageQueue::RethrowFailure()
{
    if (failure_)
        std::rethrow_exception(failure_);
}

void PageQueue::Work()
{
    try {
        for (;;) {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return !pages_.empty() || finishing_ || stopping_; });
            if (stopping_)
                return;
            // The end counts only once the queue is empty, so pages still waiting are written
            // first.
            if (pages_.empty()) {
                lock.unlock();
                inner_.Finish(std::move(outline_), std::move(title_));
                return;
            }
            rpt::Page page = std::move(pages_.front());
            pages_.pop_front();
            lock.unlock();
            room_.notify_one();
            inner_.Page(std::move(page));
            lock.lock();
            written_.push_back(std::move(page));
        }
    } catch (...) {
        {
            const std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
        }
        room_.notify_one();
    }
}

}  // namespace rpt
