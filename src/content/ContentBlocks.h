#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "base/TextDecoding.h"

// Reading content files in blocks, and the pieces every reader of content files shares: the
// line breaks of a text that arrives in blocks, and its words.

namespace leafwright {

// Reads a file whole, in blocks of one reusable buffer, decodes it to UTF-8 through `decoder`
// (base/TextDecoding.h) and hands every decoded piece to `piece` until the file ends or a
// piece holds a NUL (which ends the text: the piece is cut there and the rest of the file is
// not read). Reading in blocks keeps the file's bytes in the cache on their way to the result
// instead of holding them a second time in fresh memory.
// The file is opened as InputFile opens it: a FIFO named as a content file must not hang the
// build, or the totals; a device that could be read without end is refused. Throws
// LeafwrightError naming the file.
void ReadBlocks(const std::filesystem::path& file, TextDecoder& decoder,
    const std::function<void(std::string_view)>& piece);

// The files a ContentFile value names: the pieces between "|" separators that are not blank,
// in order, untrimmed.
std::vector<std::filesystem::path> ContentFiles(std::string_view value);

namespace detail {

    inline const char* Find(const char* from, const char* end, char c)
    {
        return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
    }

} // namespace detail

// Splits a text that arrives in blocks into lines: CR LF, a lone CR and a lone LF each end
// one; a CR LF may be cut between two blocks. The sink gets sink.Text(p, n) for the bytes of
// a line (perhaps in several pieces) and sink.Break() after every line, the last one included
// when the text lacks a final break.
template <typename Sink> class LineStream {
public:
    explicit LineStream(Sink& sink)
        : sink_(sink)
    {
    }

    void Feed(std::string_view block)
    {
        const char* p = block.data();
        const char* const end = p + block.size();
        if (p == end)
            return;
        if (pendingCr_ && *p == '\n')
            ++p;
        pendingCr_ = false;
        // The next CR and the next LF are each looked up once, with memchr.
        const char* cr = detail::Find(p, end, '\r');
        const char* lf = detail::Find(p, end, '\n');
        while (p < end) {
            const char* brk = (cr && (!lf || cr < lf)) ? cr : lf;
            if (!brk) {
                sink_.Text(p, static_cast<std::size_t>(end - p));
                lineOpen_ = true;
                return;
            }
            if (brk > p)
                sink_.Text(p, static_cast<std::size_t>(brk - p));
            sink_.Break();
            lineOpen_ = false;
            p = brk + 1;
            if (*brk == '\r') {
                if (p == end)
                    pendingCr_ = true;
                else if (*p == '\n') {
                    ++p;
                    lf = detail::Find(p, end, '\n');
                }
                cr = detail::Find(p, end, '\r');
            } else {
                lf = detail::Find(p, end, '\n');
            }
        }
    }

    void Finish()
    {
        if (lineOpen_)
            sink_.Break();
        lineOpen_ = false;
    }

    // Something stood here that is not passed on (a compulsory page break's marker): the line
    // it stands in is begun, even if nothing else is in it, and a CR fed just before and an LF
    // fed next are two line breaks, not one CR LF.
    void Interrupt()
    {
        pendingCr_ = false;
        lineOpen_ = true;
    }

private:
    Sink& sink_;
    bool pendingCr_ = false;
    bool lineOpen_ = false;
};

} // namespace leafwright
