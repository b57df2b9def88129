/*
 * Collects raw pages into batches, compresses each batch as one job on a worker and gives the
 * results back in page order. Add fills raw_, and Submit turns it into a job for the workers and a
 * future in batches_. HandBack takes the oldest future, which keeps the order whichever worker
 * ends first. Only jobs_ and stopping_ are shared, under mutex_; the rest belongs to the caller's
 * thread.
 */
#include "report/PageContentDeflater.h"

#include "report/Deflate.h"

#include <algorithm>
#include <utility>

namespace rpt {

PageContentDeflater::PageContentDeflater(Written written, std::size_t pagesPerBatch)
    : written_(std::move(written)), pagesPerBatch_(std::max<std::size_t>(pagesPerBatch, 1)),
      workerCount_(std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4)),
      inFlight_(2 * workerCount_)
{
}

PageContentDeflater::~PageContentDeflater()
{
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock, so a worker about to wait cannot miss it.
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& w : workers_)
        w.join();
}

void PageContentDeflater::Add(std::string raw)
{
    raw_.push_back(std::move(raw));
    if (raw_.size() >= pagesPerBatch_)
        Submit();
}

void PageContentDeflater::Finish()
{
    Submit();
    while (!batches_.empty())
        HandBack();
}

void PageContentDeflater::Submit()
{
    if (raw_.empty())
        return;
    // Limits how many pages are held in memory at once.
    while (batches_.size() >= inFlight_)
        HandBack();
    if (workers_.empty())
        for (std::size_t i = 0; i < workerCount_; ++i)
            workers_.emplace_back([this] { Work(); });
    std::packaged_task<std::vector<std::string>()> job([raw = std::move(raw_)]() mutable {
        for (std::string& r : raw)
            r = Deflate(r);
        return std::move(raw);
    });
    // The future must be taken before the job is moved away.
    batches_.push_back(job.get_future());
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    work_.notify_one();
    raw_.clear();
}

void PageContentDeflater::HandBack()
{
    std::future<std::vector<std::string>> oldest = std::move(batches_.front());
    batches_.pop_front();
    // Waits for the batch and rethrows what its job raised.
    std::vector<std::string> deflated = oldest.get();
    for (std::string& page : deflated)
        written_(std::move(page));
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
        // Released before the job runs, or the workers would compress one at a time.
        lock.unlock();
        job();
    }
}

}  // namespace rpt
