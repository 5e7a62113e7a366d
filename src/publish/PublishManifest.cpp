#include "publish/PublishManifest.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>

#include "base/LeafwrightError.h"
#include "publish/Digest.h"

namespace leafwright {

namespace {

    constexpr std::string_view kHeader = "# Leafwright publish manifest: sha256 size path\n";

    // The whole file, or empty when it does not exist.
    std::string ReadIfThere(const std::filesystem::path& file)
    {
        FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0) {
            if (errno == ENOENT)
                return {};
            ThrowFileError("Cannot read the publish manifest", file, errno);
        }
        std::string text;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                ThrowFileError("Cannot read the publish manifest", file, errno);
            }
            if (n == 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    // "sha size path": false when the line is not one.
    bool ParseEntry(std::string_view line, std::string& path, ManifestEntry& entry)
    {
        const std::size_t a = line.find(' ');
        const std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
        if (b == std::string_view::npos || a != 64 || b + 1 >= line.size())
            return false;
        std::uint64_t size = 0;
        const auto [end, ec] = std::from_chars(line.data() + a + 1, line.data() + b, size);
        if (ec != std::errc() || end != line.data() + b)
            return false;
        entry.sha256 = std::string(line.substr(0, a));
        entry.size = size;
        path = std::string(line.substr(b + 1));
        return true;
    }

    std::string EntryLine(const std::string& path, const ManifestEntry& entry)
    {
        return entry.sha256 + " " + std::to_string(entry.size) + " " + path + "\n";
    }

    void WriteAll(int fd, std::string_view bytes, const std::filesystem::path& file)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                ThrowFileError("Cannot write the publish manifest", file, errno);
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

} // namespace

PublishManifest::PublishManifest(std::filesystem::path folder, const std::string& address)
    : folder_(std::move(folder))
    , address_(address)
    , name_(HexText(Sha256(address)).substr(0, 24))
{
}

void PublishManifest::Load()
{
    entries_.clear();
    const std::string manifest = ReadIfThere(ManifestFile());
    const std::string journal = ReadIfThere(JournalFile());
    std::string path;
    ManifestEntry entry;
    std::size_t start = 0;
    while (start < manifest.size()) {
        const std::size_t end = manifest.find('\n', start);
        if (end == std::string::npos)
            break;
        const std::string_view line(manifest.data() + start, end - start);
        if (!line.starts_with('#') && ParseEntry(line, path, entry))
            entries_[path] = entry;
        start = end + 1;
    }
    start = 0;
    while (start < journal.size()) {
        const std::size_t end = journal.find('\n', start);
        if (end == std::string::npos)
            break; // torn by a kill: that file was never confirmed
        const std::string_view line(journal.data() + start, end - start);
        if (line.starts_with("+ ") && ParseEntry(line.substr(2), path, entry))
            entries_[path] = entry;
        else if (line.starts_with("- "))
            entries_.erase(std::string(line.substr(2)));
        start = end + 1;
    }
}

void PublishManifest::Append(const std::string& line)
{
    if (!journal_) {
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        if (ec)
            throw LeafwrightError(
                "Cannot create the folder \"" + folder_.string() + "\": " + ec.message(), folder_);
        const std::filesystem::path file = JournalFile();
        journal_ = std::make_unique<FileDescriptor>(
            ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
        if (journal_->get() < 0) {
            const int err = errno;
            journal_.reset();
            ThrowFileError("Cannot write the publish journal", file, err);
        }
        // A line torn by an earlier kill must not run into the next one.
        struct stat st { };
        if (::fstat(journal_->get(), &st) == 0 && st.st_size > 0) {
            FileDescriptor reader(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
            char last = '\n';
            if (reader.get() >= 0 && ::pread(reader.get(), &last, 1, st.st_size - 1) == 1 && last != '\n')
                WriteAll(journal_->get(), "\n", file);
        }
    }
    // One write a line: a kill leaves whole lines and at most one torn last line.
    WriteAll(journal_->get(), line, JournalFile());
}

void PublishManifest::Record(const std::string& path, const ManifestEntry& entry)
{
    Append("+ " + EntryLine(path, entry));
    entries_[path] = entry;
}

void PublishManifest::Forget(const std::string& path)
{
    Append("- " + path + "\n");
    entries_.erase(path);
}

void PublishManifest::Compact()
{
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec)
        throw LeafwrightError(
            "Cannot create the folder \"" + folder_.string() + "\": " + ec.message(), folder_);
    std::string text(kHeader);
    text += "# " + address_ + "\n";
    for (const auto& [path, entry] : entries_)
        text += EntryLine(path, entry);

    const std::filesystem::path file = ManifestFile();
    const std::filesystem::path temp = folder_ / (name_ + ".manifest.new");
    {
        FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (fd.get() < 0)
            ThrowFileError("Cannot write the publish manifest", temp, errno);
        WriteAll(fd.get(), text, temp);
        if (::fsync(fd.get()) != 0)
            ThrowFileError("Cannot write the publish manifest", temp, errno);
        if (const int err = fd.Close(); err != 0)
            ThrowFileError("Cannot write the publish manifest", temp, err);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0)
        ThrowFileError("Cannot replace the publish manifest", file, errno);
    FileDescriptor dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    // The journal goes only once the manifest holds everything it said.
    journal_.reset();
    if (::unlink(JournalFile().c_str()) != 0 && errno != ENOENT)
        ThrowFileError("Cannot empty the publish journal", JournalFile(), errno);
}

} // namespace leafwright
