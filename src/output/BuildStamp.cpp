/*
 * Writes, reads and checks build stamps: text records of a build's input digest, page count,
 * sitemap names, and the size and XXH3-128 digest of each output file. StampText writes a header,
 * the fields and a final "end" line carrying the digest of everything before it; ParseStamp
 * refuses any text whose header, seal or lines do not match exactly, so a truncated or edited
 * stamp reads as no stamp. WriteBuildStamp replaces a stamp through a temporary file and a rename,
 * PruneBuildStamps removes old ones, and FolderHolds compares an output folder with a stamp's file
 * list. ProgramIdentity gives the running program's GNU build ID.
 */
#include "output/BuildStamp.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include "base/FileDescriptor.h"
#include "base/FileIo.h"
#include "base/HexText.h"
#include "base/LeafwrightError.h"
#include "base/PercentEncoding.h"

namespace fs = std::filesystem;

namespace leafwright {

namespace {

    // The version line; ParseStamp refuses a text with any other first line.
    constexpr std::string_view kStampHeader = "Leafwright build stamp 1\n";
    // A stamp lists about 60 bytes a file; this is room for millions of pages.
    constexpr std::uint64_t kStampLimit = std::uint64_t { 512 } << 20;

    // DigestBuilder keeps its XXH3 state behind a void pointer; this gives it back its type.
    XXH3_state_t* State(void* state)
    {
        return static_cast<XXH3_state_t*>(state);
    }

    Digest128 FromXxh(const XXH128_hash_t& h)
    {
        return { h.low64, h.high64 };
    }

    // Names in a stamp: bytes that could end a field or a line are written as %XX.
    bool KeptInName(unsigned char c)
    {
        // Space, '%' and newline are not kept, so an encoded name can never split a field or a
        // line; '/' stays, as names are paths under the output folder.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~' || c == '/';
    }

    // A name as the stamp writes it: only kept bytes and %XX.
    std::optional<std::string> DecodeName(std::string_view text)
    {
        // A raw space, newline or any byte outside the kept set means StampText did not write this
        // text, so it is refused before decoding.
        for (const char c : text)
            if (c != '%' && !KeptInName(static_cast<unsigned char>(c)))
                return std::nullopt;
        return PercentDecode(text);
    }

    std::optional<Digest128> ParseDigest(std::string_view text)
    {
        // As DigestText writes it: 32 lower-case hexadecimal digits, nothing else.
        if (text.size() != 32 || text.find_first_not_of("0123456789abcdef") != std::string_view::npos)
            return std::nullopt;
        // The first 16 digits are the high half, as DigestText prints it first: "0000000000000001"
        // followed by sixteen zeros gives high 1, low 0.
        std::uint64_t parts[2] = { 0, 0 };
        for (int p = 0; p < 2; ++p) {
            const char* first = text.data() + p * 16;
            const auto [end, error] = std::from_chars(first, first + 16, parts[p], 16);
            if (error != std::errc() || end != first + 16)
                return std::nullopt;
        }
        return Digest128 { parts[1], parts[0] };
    }

    template <typename Number> std::optional<Number> ParseNumber(std::string_view text)
    {
        Number value {};
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Only a text that is wholly a number counts: "", "12x" and "12 " all give nothing.
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    // Splits `line` at its first space: the word before it and the rest.
    std::pair<std::string_view, std::string_view> FirstWord(std::string_view line)
    {
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos)
            return { line, {} };
        return { line.substr(0, space), line.substr(space + 1) };
    }

    std::optional<StampedFile> ParseFileLine(std::string_view rest)
    {
        // The name is everything after the second space; spaces inside names are encoded, so "120
        // DIGEST a/b%20c.html" gives size 120 and the name "a/b c.html".
        const auto [size, afterSize] = FirstWord(rest);
        const auto [digest, name] = FirstWord(afterSize);
        const auto parsedSize = ParseNumber<std::uint64_t>(size);
        const auto parsedDigest = ParseDigest(digest);
        auto parsedName = DecodeName(name);
        // An empty name is refused, as it names no file in the folder.
        if (!parsedSize || !parsedDigest || !parsedName || parsedName->empty())
            return std::nullopt;
        return StampedFile { std::move(*parsedName), *parsedSize, *parsedDigest };
    }

    std::optional<BuildStamp> ParseStamp(std::string_view text)
    {
        if (!text.starts_with(kStampHeader) || text.empty() || text.back() != '\n')
            return std::nullopt;
        // The last line is "end DIGEST", the digest of everything before it.
        const std::size_t lastLine = text.rfind('\n', text.size() - 2);
        const std::string_view body = text.substr(0, lastLine + 1);
        const std::string_view end = text.substr(lastLine + 1, text.size() - lastLine - 2);
        const auto [endWord, endDigest] = FirstWord(end);
        const auto sealed = ParseDigest(endDigest);
        // A stamp cut short, or changed anywhere before its last line, no longer matches its seal
        // and counts as missing.
        if (endWord != "end" || !sealed || !(*sealed == DigestOf(body)))
            return std::nullopt;

        BuildStamp stamp;
        bool haveInputs = false;
        bool havePages = false;
        // body ends with a newline, so every line here has one and eol is never npos.
        std::string_view rest = body.substr(kStampHeader.size());
        while (!rest.empty()) {
            const std::size_t eol = rest.find('\n');
            const std::string_view line = rest.substr(0, eol);
            rest.remove_prefix(eol + 1);
            const auto [word, value] = FirstWord(line);
            // An unknown word or a bad value refuses the whole stamp rather than keeping part of
            // it.
            if (word == "inputs") {
                const auto digest = ParseDigest(value);
                if (!digest)
                    return std::nullopt;
                stamp.inputs = *digest;
                haveInputs = true;
            } else if (word == "pages") {
                const auto count = ParseNumber<long long>(value);
                // A negative page count is refused.
                if (!count || *count < 0)
                    return std::nullopt;
                stamp.pageCount = *count;
                havePages = true;
            } else if (word == "sitemap") {
                auto name = DecodeName(value);
                if (!name)
                    return std::nullopt;
                stamp.sitemapNames.push_back(std::move(*name));
            } else if (word == "file") {
                auto file = ParseFileLine(value);
                if (!file)
                    return std::nullopt;
                stamp.files.push_back(std::move(*file));
            } else {
                return std::nullopt;
            }
        }
        // sitemap and file lines may be absent, but inputs and pages must appear; a repeated one
        // keeps its last value.
        if (!haveInputs || !havePages)
            return std::nullopt;
        return stamp;
    }

    std::string StampText(const BuildStamp& stamp)
    {
        std::string text(kStampHeader);
        // Only an estimate of about 64 bytes a line; the string grows past it as needed.
        text.reserve(64 * (stamp.files.size() + stamp.sitemapNames.size()) + 128);
        text.append("inputs ").append(DigestText(stamp.inputs)).append("\n");
        text.append("pages ").append(std::to_string(stamp.pageCount)).append("\n");
        for (const std::string& name : stamp.sitemapNames) {
            text.append("sitemap ");
            AppendPercentEncoded(text, name, KeptInName);
            text.push_back('\n');
        }
        for (const StampedFile& file : stamp.files) {
            text.append("file ").append(std::to_string(file.size)).append(" ");
            text.append(DigestText(file.digest)).append(" ");
            AppendPercentEncoded(text, file.name, KeptInName);
            text.push_back('\n');
        }
        // The seal covers the header and every line, the same bytes ParseStamp digests again.
        const Digest128 sealed = DigestOf(text);
        text.append("end ").append(DigestText(sealed)).append("\n");
        return text;
    }

    // Finds the GNU build ID among the notes of the program's own segments.
    int FindBuildId(dl_phdr_info* info, std::size_t, void* data)
    {
        auto& id = *static_cast<std::string*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr)& segment = info->dlpi_phdr[i];
            if (segment.p_type != PT_NOTE)
                continue;
            // Segment addresses are relative to the object, so the load offset is added to reach
            // the notes in memory.
            const auto* p = reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
            const unsigned char* const end = p + segment.p_memsz;
            while (p + sizeof(ElfW(Nhdr)) <= end) {
                ElfW(Nhdr) note;
                std::memcpy(&note, p, sizeof note);
                const unsigned char* name = p + sizeof note;
                // Name and descriptor are each padded to 4 bytes: a 4-byte name takes 4, a 20-byte
                // descriptor 20, a 5-byte one 8.
                const unsigned char* desc = name + ((note.n_namesz + 3u) & ~3u);
                const unsigned char* next = desc + ((note.n_descsz + 3u) & ~3u);
                // A note running past its segment ends the search in that segment instead of
                // reading beyond it.
                if (next > end)
                    break;
                if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4
                    && std::memcmp(name, "GNU", 4) == 0) {
                    // The ID's raw bytes become hexadecimal text; returning non-zero stops
                    // dl_iterate_phdr.
                    id = HexText(std::string_view(reinterpret_cast<const char*>(desc), note.n_descsz));
                    return 1;
                }
                p = next;
            }
        }
        return 1; // the first object is the program itself: look no further
    }

} // namespace

Digest128 DigestOf(std::string_view bytes)
{
    return FromXxh(XXH3_128bits(bytes.data(), bytes.size()));
}

std::string DigestText(const Digest128& digest)
{
    // Two 16-digit halves, high first: 32 characters plus the terminator snprintf writes;
    // ParseDigest reads exactly this form.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(digest.high),
        static_cast<unsigned long long>(digest.low));
    return std::string(text, 32);
}

DigestBuilder::DigestBuilder()
    : state_(XXH3_createState())
{
    // A null state means allocation failed; throwing here means no builder exists without its
    // state.
    if (!state_)
        throw std::bad_alloc();
    XXH3_128bits_reset(State(state_));
}

DigestBuilder::~DigestBuilder()
{
    XXH3_freeState(State(state_));
}

DigestBuilder& DigestBuilder::Add(std::string_view value)
{
    // Each value is preceded by its length, so Add("ab").Add("c") and Add("a").Add("bc") give
    // different digests.
    const std::uint64_t size = value.size();
    XXH3_128bits_update(State(state_), &size, sizeof size);
    XXH3_128bits_update(State(state_), value.data(), value.size());
    return *this;
}

DigestBuilder& DigestBuilder::Add(std::uint64_t value)
{
    // The number's bytes are hashed in the machine's byte order, with an 8-byte length before them
    // like any other value.
    return Add(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
}

DigestBuilder& DigestBuilder::Add(const Digest128& value)
{
    // Low then high, each as its own length-prefixed 8-byte value.
    Add(value.low);
    return Add(value.high);
}

Digest128 DigestBuilder::Finish() const
{
    // Reading the digest leaves the state as it is, so more can be added and Finish called again.
    return FromXxh(XXH3_128bits_digest(State(state_)));
}

std::string ProgramIdentity()
{
    // Found once per process; empty when the program carries no GNU build ID note.
    static const std::string identity = [] {
        std::string id;
        dl_iterate_phdr(FindBuildId, &id);
        return id;
    }();
    return identity;
}

fs::path BuildStampFile(const fs::path& stampFolder, const fs::path& outputFolder)
{
    std::error_code ec;
    // The stamp's name is the digest of the output folder's normalized absolute path, so one stamp
    // folder serves many output folders; when absolute fails, the path is used as given.
    fs::path absolute = fs::absolute(outputFolder, ec);
    if (ec)
        absolute = outputFolder;
    return stampFolder / (DigestText(DigestOf(absolute.lexically_normal().string())) + ".stamp");
}

std::optional<BuildStamp> ReadBuildStamp(const fs::path& file)
{
    try {
        return ParseStamp(ReadFileBytes(file, kStampLimit));
    } catch (const LeafwrightError&) {
        return std::nullopt;
    }
}

void WriteBuildStamp(const fs::path& file, const BuildStamp& stamp)
{
    CreateFolders(file.parent_path());
    const std::string text = StampText(stamp);
    // mkostemp fills in the XXXXXX and creates the file; writing it there and renaming means a
    // reader sees the old stamp or the new one, never half of one.
    std::string temporary = file.string() + ".XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        ThrowFileError("Cannot write file", file, errno);
    // On any failure the temporary is unlinked before the error is passed on.
    try {
        WriteAndClose(fd, temporary, text);
        if (::rename(temporary.c_str(), file.c_str()) != 0)
            ThrowFileError("Cannot write file", file, errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

void PruneBuildStamps(const fs::path& stampFolder, std::chrono::seconds unusedFor)
{
    const auto cutoff = fs::file_time_type::clock::now() - unusedFor;
    // Temporaries left by an interrupted write ("name.stamp.XXXXXX") go after a day, whatever
    // unusedFor is.
    const auto halfWayCutoff = fs::file_time_type::clock::now() - std::chrono::hours(24);
    std::error_code ec;
    // A folder that cannot be listed, or an error while listing, just ends the pruning.
    for (auto it = fs::directory_iterator(stampFolder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool stamp = name.ends_with(".stamp");
        const bool halfWay = !stamp && name.find(".stamp.") != std::string::npos;
        std::error_code statusError;
        if (!stamp && !halfWay)
            continue;
        if (!it->is_regular_file(statusError) || statusError)
            continue;
        const auto written = it->last_write_time(statusError);
        // A file whose time cannot be read is left in place, and a failed removal is ignored.
        if (!statusError && written < (stamp ? cutoff : halfWayCutoff))
            fs::remove(it->path(), statusError);
    }
}

bool FolderHolds(const fs::path& folder, std::span<const StampedFile> files,
    const std::function<void(std::size_t)>& progress)
{
    // The folder is opened once and each file is opened relative to it, so every name is looked up
    // under that same folder.
    const FileDescriptor dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return false;
    std::string scratch;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const StampedFile& file = files[i];
        // Progress comes every 64 files, starting at 0, and once more with the total at the end.
        if (progress && i % 64 == 0)
            progress(i);
        const FileDescriptor fd(::openat(
            dir.get(), file.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st { };
        // Sizes are compared before any reading, so a file of another size fails without being
        // hashed.
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !IsOwnPlainFile(st)
            || static_cast<std::uint64_t>(st.st_size) != file.size)
            return false;
        // The buffer only grows, so it ends up the size of the largest file read and is reused for
        // the rest.
        if (scratch.size() < file.size + 1)
            scratch.resize(file.size + 1);
        try {
            if (!ReadExactSize(fd.get(), folder / file.name, scratch.data(), file.size)
                || !(DigestOf(std::string_view(scratch.data(), file.size)) == file.digest))
                return false;
        } catch (const LeafwrightError&) {
            return false; // the pages are made again, and their writing reports a fault
        }
    }
    if (progress)
        progress(files.size());
    // True only when every listed file matched in size and digest; files in the folder that the
    // list does not name are not looked at.
    return true;
}

} // namespace leafwright
