#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "output/PageFolder.h"

namespace leafwright {

// Writes the files of a build into its output folder in the order they are put, each only
// when its bytes differ from the file in place (PageFolder). With `background` set the writing runs on a
// second thread, so that making the next pages and writing the last ones overlap; otherwise
// Put writes at once. Either way the outcome on disk is the same: the files put before the
// first failure are written, that one and all after it are not.
class PageFileQueue {
public:
    // Whether a second thread pays for a build that writes about `files` files of `bytes` bytes
    // in all: the build writes enough (kBackgroundFiles files or kQueueLimit bytes) that making
    // pages while the last ones are written outweighs handing every file from thread to
    // thread, and the program may use more than one processor. Told by the build alone, never
    // by the machine's load of the moment, so a build takes the same path every time.
    static bool BackgroundPays(std::uint64_t files, std::uint64_t bytes);

    // The files, and the bytes the queue may hold before Put waits (a few hundred ordinary
    // pages), from which a second thread pays.
    static constexpr std::uint64_t kBackgroundFiles = 256;
    static constexpr std::size_t kQueueLimit = 4 * 1024 * 1024;

    // Writes into `folder`, which must outlive the queue. A second thread that can't be started
    // leaves the writing to Put.
    PageFileQueue(PageFolder& folder, bool background);
    // Without Finish (a build that stopped): the files still queued are dropped, and the file
    // being written is waited for.
    ~PageFileQueue();
    PageFileQueue(const PageFileQueue&) = delete;
    PageFileQueue& operator=(const PageFileQueue&) = delete;

    // Queues `bytes` as the whole of the file `name` in the folder. Throws the first failure of the writing
    // (LeafwrightError naming the file) as soon as it is known; waits while the queue holds
    // more than a few megabytes, so memory stays small however fast pages are made.
    void Put(std::string name, std::string bytes);

    // Waits until everything put is written; throws the first failure of the writing.
    void Finish();

    // Whether a write has failed (known so far); its files and all after them stay unwritten.
    bool Failed();

    // Files written, and files left untouched because they already held their bytes.
    std::size_t WrittenCount() const { return written_; }
    std::size_t UntouchedCount() const { return untouched_; }

private:
    struct Item {
        std::string name;
        std::string bytes;
    };
    void Write(Item& item);
    void Run();
    // Ends the writing thread; the files still queued are written, or dropped with `drop` set.
    void Stop(bool drop) noexcept;

    PageFolder& folder_;
    std::mutex mutex_;
    std::condition_variable wake_; // the writer: work, or the end
    std::condition_variable room_; // the maker: room in the queue, or everything written
    std::vector<Item> queue_;
    std::size_t queuedBytes_ = 0;
    bool busy_ = false; // the writer holds a batch taken from the queue
    bool closing_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
    std::size_t written_ = 0;
    std::size_t untouched_ = 0;
};

} // namespace leafwright
