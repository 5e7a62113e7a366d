/*
 * Keeps, on this machine, the record of what one project last published to one destination: a
 * manifest rewritten whole and a journal appended one line at a time. Load clears both maps and
 * may first rename a record kept for the address alone to this project's name. It then replays the
 * manifest and then the journal into entries_ and temporaries_, so later lines override earlier
 * ones. Sending, TemporaryGone, Record and Forget each append one journal line before they update
 * the maps. Compact writes the maps as a new manifest through a synced temporary file and a
 * rename, then deletes the journal. An owners file shared by every project of one address lists
 * who publishes there.
 */
#include "publish/PublishManifest.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>

#include "base/FileIo.h"
#include "base/LeafwrightError.h"
#include "publish/Digest.h"

namespace leafwright {

namespace {

    // Compact writes this first; ReadLine skips every line starting with '#', so the header and
    // the address and project lines never become entries.
    constexpr std::string_view kHeader = "# Leafwright publish manifest: sha256 size path\n";

    // The whole file, or empty when it does not exist.
    std::string ReadIfThere(const std::filesystem::path& file)
    {
        // A missing file reads as an empty record, not an error; any other failure to open throws
        // with open's errno.
        FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0) {
            if (errno == ENOENT)
                return {};
            ThrowFileError("Cannot read the publish manifest", file, errno);
        }
        std::string text;
        char buffer[65536];
        ReadToEnd(
            fd.get(), buffer, [&](const char* data, std::size_t n) { text.append(data, n); },
            [&](int err) { ThrowFileError("Cannot read the publish manifest", file, err); });
        return text;
    }

    // "sha size path": false when the line is not one.
    bool ParseEntry(std::string_view line, std::string& path, ManifestEntry& entry)
    {
        // Only the first two spaces split the line, so a path may hold spaces. The digest must be
        // exactly 64 characters and the path non-empty. For example, 64 hex digits, " 1024 img/a
        // b.png" gives a=64, size 1024 and path "img/a b.png".
        const std::size_t a = line.find(' ');
        const std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
        if (b == std::string_view::npos || a != 64 || b + 1 >= line.size())
            return false;
        std::uint64_t size = 0;
        // from_chars must consume the whole size field, so an empty field, "12x" or a value past
        // 2^64-1 (result_out_of_range) rejects the line.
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
        // The inverse of ParseEntry. It stays one line because IsSitePath rejects any path holding
        // a control character such as '\n'.
        return entry.sha256 + " " + std::to_string(entry.size) + " " + path + "\n";
    }

    void WriteAll(int fd, std::string_view bytes, const std::filesystem::path& file)
    {
        WriteToEnd(
            fd, bytes, [&](int err) { ThrowFileError("Cannot write the publish manifest", file, err); });
    }

} // namespace

// Names are the first 24 hex digits of a SHA-256. name_ reads the member project_, which is
// declared and so initialised before it, not the moved-from parameter.
PublishManifest::PublishManifest(
    std::filesystem::path folder, const std::string& address, std::string project)
    : folder_(std::move(folder))
    , address_(address)
    , project_(std::move(project))
    , addressName_(HexText(Sha256(address)).substr(0, 24))
    // Without a project the record is the destination's alone, as it was before projects
    // kept their own.
    , name_(project_.empty() ? addressName_ : HexText(Sha256(address + "\n" + project_)).substr(0, 24))
{
}

bool IsSitePath(std::string_view path)
{
    if (path.empty() || path.front() == '/')
        return false;
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        // On the last part slash is npos and slash - start wraps, but substr clamps the count to
        // the end. "a//b", "a/" and "a/../b" each yield an empty or dot part and are refused.
        const std::string_view part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

// One line of the manifest ("sha size path") or of the journal ("+ sha size path", "- path",
// "~ path<TAB>temporary"); false when it names a path outside the site.
bool PublishManifest::ReadLine(std::string_view line, bool fromJournal)
{
    std::string path;
    ManifestEntry entry;
    // "~" lines are accepted in the manifest too, since Compact writes leftover temporaries there.
    if (line.starts_with("~ ")) {
        const std::size_t tab = line.find('\t');
        // A line without a tab (a torn one, say) is skipped, not treated as a problem.
        if (tab == std::string_view::npos)
            return true;
        path = std::string(line.substr(2, tab - 2));
        const std::string temporary(line.substr(tab + 1));
        // An empty temporary is the marker TemporaryGone writes. Any other must be a site path
        // ending as UploadTemporaryName's names do, or the record is refused.
        if (temporary.empty())
            temporaries_.erase(path);
        else if (!IsSitePath(temporary) || !temporary.ends_with(".leafwright-upload"))
            return false;
        else
            temporaries_[path] = temporary;
    } else if (fromJournal && line.starts_with("- ")) {
        path = std::string(line.substr(2));
        entries_.erase(path);
    } else if (!fromJournal || line.starts_with("+ ")) {
        // Comment lines and lines that do not parse are skipped silently; a torn journal line ends
        // up here.
        if (line.starts_with('#') || !ParseEntry(fromJournal ? line.substr(2) : line, path, entry))
            return true;
        entries_[path] = entry;
        // Once a file is recorded in place, its temporary was renamed over it, so none is left.
        temporaries_.erase(path);
    } else {
        // Journal lines with any other prefix are ignored.
        return true;
    }
    // Checked last so that each kind of line, removals included, is held to IsSitePath.
    return IsSitePath(path);
}

void PublishManifest::Load()
{
    // Clearing first lets Load run again on the same object.
    entries_.clear();
    temporaries_.clear();
    problem_.clear();
    // Runs before the reads so that an adopted record is the one read.
    AdoptUnownedRecord();
    const std::string texts[] = { ReadIfThere(ManifestFile()), ReadIfThere(JournalFile()) };
    for (int i = 0; i < 2; ++i) {
        const std::string& text = texts[i];
        // Only lines ending in '\n' are handled; a trailing fragment with no newline is never
        // parsed.
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string_view line(text.data() + start, end - start);
            if (ReadLine(line, i == 1))
                continue;
            problem_ = "The publish record \"" + (i == 0 ? ManifestFile() : JournalFile()).string()
                + "\" names a file outside the site (\"" + std::string(line)
                + "\"), so it is not used: every file "
                  "is sent again and nothing is removed.";
            // An unusable record counts as nothing published: MakePublishPlan then sends every
            // file and removes none.
            entries_.clear();
            temporaries_.clear();
            return;
        }
        // A journal's torn last line was never confirmed.
    }
}

// A record kept for the destination alone, from before projects kept their own, goes to the
// first project that publishes there.
void PublishManifest::AdoptUnownedRecord()
{
    // Only a project-named record adopts, and only while no other project is listed as an owner.
    if (name_ == addressName_ || !OtherOwners().empty())
        return;
    std::error_code ec;
    // A record this project already has is never overwritten; an error from exists counts as
    // absent.
    if (std::filesystem::exists(ManifestFile(), ec) || std::filesystem::exists(JournalFile(), ec))
        return;
    for (const char* suffix : { ".manifest", ".journal" }) {
        const std::filesystem::path old = folder_ / (addressName_ + suffix);
        const std::filesystem::path now = folder_ / (name_ + suffix);
        // Either file may be missing (ENOENT); each is moved on its own.
        if (::rename(old.c_str(), now.c_str()) != 0 && errno != ENOENT)
            ThrowFileError("Cannot take over the publish record", old, errno);
    }
}

std::vector<std::string> PublishManifest::OtherOwners() const
{
    std::vector<std::string> owners;
    const std::string text = ReadIfThere(OwnersFile());
    // Only newline-terminated lines count. This project and repeats are dropped, and first
    // appearance sets the order.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string owner = text.substr(start, end - start);
        if (owner != project_ && std::find(owners.begin(), owners.end(), owner) == owners.end())
            owners.push_back(std::move(owner));
    }
    return owners;
}

bool PublishManifest::Owned() const
{
    // The leading "\n" lets the first line match too, and both newlines demand a whole line:
    // project "site" does not match a line "mysite".
    return ("\n" + ReadIfThere(OwnersFile())).find("\n" + project_ + "\n") != std::string::npos;
}

void PublishManifest::Own()
{
    if (Owned())
        return;
    CreateFolders(folder_);
    // O_APPEND adds this project's line after whatever others wrote.
    FileDescriptor fd(::open(OwnersFile().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        ThrowFileError("Cannot write the publish record", OwnersFile(), errno);
    WriteAll(fd.get(), project_ + "\n", OwnersFile());
}

std::vector<std::string> PublishManifest::PathsOfOtherOwners() const
{
    std::vector<std::string> paths;
    for (const std::string& owner : OtherOwners()) {
        // Each owner's record goes through its own Load, so its journal counts too, and an
        // unusable record adds no paths.
        PublishManifest other(folder_, address_, owner);
        other.Load();
        for (const auto& [path, entry] : other.Entries())
            paths.push_back(path);
    }
    return paths;
}

void PublishManifest::Append(const std::string& line)
{
    // The journal is opened once, on the first append, and kept open until Compact.
    if (!journal_) {
        CreateFolders(folder_);
        const std::filesystem::path file = JournalFile();
        journal_ = std::make_unique<FileDescriptor>(
            ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
        if (journal_->get() < 0) {
            // errno is saved before reset, whose closing of the descriptor could change it.
            const int err = errno;
            journal_.reset();
            ThrowFileError("Cannot write the publish journal", file, err);
        }
        // A line torn by an earlier kill must not run into the next one.
        struct stat st { };
        // The fragment is closed with a newline so the next line starts cleanly. An incomplete
        // entry then fails ParseEntry and is skipped.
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
    // The journal is written before memory changes, so a failed append leaves the maps as they
    // were.
    Append("+ " + EntryLine(path, entry));
    entries_[path] = entry;
    temporaries_.erase(path);
}

void PublishManifest::Sending(const std::string& path, const std::string& temporary)
{
    // Written before the transport creates the temporary, so a kill after its creation still
    // leaves it on record.
    Append("~ " + path + "\t" + temporary + "\n");
    temporaries_[path] = temporary;
}

void PublishManifest::TemporaryGone(const std::string& path)
{
    // The empty text after the tab tells ReadLine to drop the temporary.
    Append("~ " + path + "\t\n");
    temporaries_.erase(path);
}

void PublishManifest::Forget(const std::string& path)
{
    Append("- " + path + "\n");
    entries_.erase(path);
}

void PublishManifest::Compact()
{
    CreateFolders(folder_);
    std::string text(kHeader);
    text += "# " + address_ + "\n";
    if (!project_.empty())
        text += "# project " + project_ + "\n";
    for (const auto& [path, entry] : entries_)
        text += EntryLine(path, entry);
    // Leftover temporaries are kept, so a later Load still knows what to remove.
    for (const auto& [path, temporary] : temporaries_)
        text += "~ " + path + "\t" + temporary + "\n";

    const std::filesystem::path file = ManifestFile();
    // The new file sits beside the manifest, so the rename stays within one folder and replaces
    // the manifest in one step.
    const std::filesystem::path temp = folder_ / (name_ + ".manifest.new");
    {
        FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (fd.get() < 0)
            ThrowFileError("Cannot write the publish manifest", temp, errno);
        WriteAll(fd.get(), text, temp);
        // Synced before the rename, so the name never points at a file whose bytes are not yet on
        // disk.
        if (::fsync(fd.get()) != 0)
            ThrowFileError("Cannot write the publish manifest", temp, errno);
        if (const int err = fd.Close(); err != 0)
            ThrowFileError("Cannot write the publish manifest", temp, err);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0)
        ThrowFileError("Cannot replace the publish manifest", file, errno);
    // Syncing the folder makes the rename itself durable; a folder that cannot be opened is passed
    // over.
    FileDescriptor dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    // The journal goes only once the manifest holds everything it said.
    journal_.reset();
    if (::unlink(JournalFile().c_str()) != 0 && errno != ENOENT)
        ThrowFileError("Cannot empty the publish journal", JournalFile(), errno);
}

} // namespace leafwright
