/*
 * Takes an exclusive flock on a folder by trying a non-blocking lock again and again, with pauses
 * that grow, until the wait runs out. The descriptor is kept only once the lock is held.
 */
#include "base/FolderLock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>

#include "base/LeafwrightError.h"

namespace leafwright {

FolderLock::FolderLock(
    const std::filesystem::path& folder, std::chrono::milliseconds wait, const std::string& busyMessage)
{
    // An empty path locks the current folder.
    const std::filesystem::path open = folder.empty() ? std::filesystem::path(".") : folder;
    FileDescriptor fd(::open(open.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return; // a file system without locks: as before, unlocked
        // The deadline is checked only after a failed try, so a zero wait still tries once.
        if (std::chrono::steady_clock::now() >= deadline)
            throw LeafwrightError(
                busyMessage, folder, std::make_error_code(std::errc::resource_unavailable_try_again));
        std::this_thread::sleep_for(pause);
        // Pauses go 1, 2, 4, 8, 16 ms and then stay at 20 ms.
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    fd_ = std::move(fd);
}

} // namespace leafwright
