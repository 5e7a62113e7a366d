#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "base/FileDescriptor.h"

namespace leafwright {

// An exclusive lock (flock) on a folder, held for the object's life: the writers of a file in
// that folder that read it, change it and rename a new file over it take it around all three
// steps, so no writer's change is lost to another's. The folder itself is locked, not the file:
// a rename over the file leaves the lock in place, and no lock file is left behind. It binds
// every process that takes it, and every thread (each lock is its own open folder).
//
// When another holder keeps the lock past `wait`, the constructor throws LeafwrightError with
// `busyMessage`. A folder that can't be opened (missing, no read permission) is not locked: the
// write that follows reports what is wrong with it.
class FolderLock {
public:
    FolderLock(
        const std::filesystem::path& folder, std::chrono::milliseconds wait, const std::string& busyMessage);
    ~FolderLock() = default; // closing the folder releases the lock
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool Held() const { return fd_.get() >= 0; }

private:
    FileDescriptor fd_;
};

} // namespace leafwright
