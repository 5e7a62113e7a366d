/*
 * Hands page files to PageFolder, either straight from Put or through a queue shared with one
 * writer thread under mutex_. The writer takes the whole queue as a batch, writes it outside the
 * lock, and on its first failure stores the exception in failure_ and drops the rest. Put rethrows
 * that failure. Finish and the destructor both end the thread through Stop: Finish lets the queue
 * drain first, the destructor drops it.
 */
#include "output/PageFileQueue.h"

#include <sched.h>
#include <system_error>

namespace leafwright {

namespace {

    // The files that wake an idle writer: waking it for every page would cost more than the
    // writing saves.
    constexpr std::size_t kBatch = 16;

} // namespace

bool PageFileQueue::BackgroundPays(std::uint64_t files, std::uint64_t bytes)
{
    // Small builds stay on one thread without asking the system about processors.
    if (files < kBackgroundFiles && bytes < kQueueLimit)
        return false;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // This counts the processors this process may run on; if the call fails, hardware_concurrency
    // is used, and its answer of 0 gives false.
    const int usable = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0
        ? CPU_COUNT(&cpus)
        : static_cast<int>(std::thread::hardware_concurrency());
    return usable >= 2;
}

PageFileQueue::PageFileQueue(PageFolder& folder, bool background)
    : folder_(folder)
{
    if (!background)
        return;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // Without a second thread Put writes at once.
    }
}

PageFileQueue::~PageFileQueue()
{
    Stop(true);
}

void PageFileQueue::Put(std::string name, std::string bytes)
{
    if (!thread_.joinable()) {
        // A stored failure makes every later Put throw it again, so nothing after the first
        // failure is written.
        if (failure_)
            std::rethrow_exception(failure_);
        Item item { std::move(name), std::move(bytes) };
        try {
            Write(item);
        } catch (...) {
            failure_ = std::current_exception();
            throw;
        }
        return;
    }
    std::unique_lock lock(mutex_);
    // The limit is checked before adding, so one large page can overshoot it: 4 MiB minus one byte
    // plus a 1 MiB page leaves 5 MiB queued.
    if (queuedBytes_ >= kQueueLimit && !failure_) {
        wake_.notify_one();
        room_.wait(lock, [this] { return failure_ || queuedBytes_ < kQueueLimit; });
    }
    if (failure_)
        std::rethrow_exception(failure_);
    queuedBytes_ += bytes.size();
    queue_.push_back(Item { std::move(name), std::move(bytes) });
    // An idle writer is woken only at 16 files or the limit; a smaller tail waits for Stop's wake.
    if (!busy_ && (queue_.size() >= kBatch || queuedBytes_ >= kQueueLimit))
        wake_.notify_one();
}

void PageFileQueue::Finish()
{
    Stop(false);
    // After Stop the writer has been joined, or there never was one, so failure_ is read without
    // the lock.
    if (failure_)
        std::rethrow_exception(failure_);
}

bool PageFileQueue::Failed()
{
    const std::lock_guard lock(mutex_);
    return failure_ != nullptr;
}

void PageFileQueue::Write(Item& item)
{
    if (folder_.Write(item.name, item.bytes))
        ++written_;
    else
        ++untouched_;
}

void PageFileQueue::Run()
{
    std::vector<Item> batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !queue_.empty() || closing_; });
        // Closing with files still queued drains them first; Run returns only on an empty queue.
        if (queue_.empty())
            return;
        batch.swap(queue_);
        queuedBytes_ = 0;
        busy_ = true;
        // Run has already zeroed queuedBytes_, so a Put waiting on room_ can go on.
        room_.notify_one();
        lock.unlock();
        std::exception_ptr failure;
        for (Item& item : batch) {
            try {
                Write(item);
            } catch (...) {
                failure = std::current_exception();
                break;
            }
        }
        batch.clear();
        lock.lock();
        busy_ = false;
        if (failure) {
            // Nothing after the first failure is written, as when each file is written at once.
            failure_ = failure;
            queue_.clear();
            queuedBytes_ = 0;
            // This wakes a Put blocked on room_ so it rethrows the failure instead of waiting
            // forever.
            room_.notify_one();
            return;
        }
    }
}

void PageFileQueue::Stop(bool drop) noexcept
{
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        if (drop) {
            queue_.clear();
            queuedBytes_ = 0;
        }
    }
    wake_.notify_one();
    thread_.join();
}

} // namespace leafwright
