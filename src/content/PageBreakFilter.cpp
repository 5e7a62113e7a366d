#include "content/PageBreakFilter.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace leafwright {

std::vector<std::size_t> MarkerBorders(std::string_view marker)
{
    std::vector<std::size_t> borders(marker.size() + 1, 0);
    std::size_t k = 0;
    for (std::size_t q = 1; q < marker.size(); ++q) {
        while (k > 0 && marker[q] != marker[k])
            k = borders[k];
        if (marker[q] == marker[k])
            ++k;
        borders[q + 1] = k;
    }
    return borders;
}

std::size_t FindMarker(std::string_view text, std::string_view marker)
{
    const std::size_t m = marker.size();
    const std::size_t n = text.size();
    if (m == 0 || m > n)
        return m == 0 ? 0 : std::string_view::npos;
    const char* p = text.data();
    if (m == 1) {
        const void* found = std::memchr(p, marker[0], n);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - p) : std::string_view::npos;
    }
    std::size_t i = 0;
    // The bytes compared to confirm a candidate, against the bytes looked at: past a bound the
    // search goes on with memmem, which is linear whatever the text.
    std::size_t spent = 0;
#if defined(__SSE2__)
    // 16 places at a time whose first and last bytes are the marker's (Muła's method); only
    // those are compared whole.
    const __m128i first = _mm_set1_epi8(marker[0]);
    const __m128i last = _mm_set1_epi8(marker[m - 1]);
    while (i + m - 1 + 16 <= n && spent <= i + 256) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + m - 1));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask != 0) {
            const auto at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (std::memcmp(p + at + 1, marker.data() + 1, m - 2) == 0)
                return at;
            spent += m;
            mask &= mask - 1;
        }
        i += 16;
    }
#endif
    for (; i + m <= n && spent <= i + 256; ++i) {
        if (p[i] == marker[0] && p[i + m - 1] == marker[m - 1]) {
            if (std::memcmp(p + i, marker.data(), m) == 0)
                return i;
            spent += m;
        }
    }
    if (i + m > n)
        return std::string_view::npos;
    const void* found = ::memmem(p + i, n - i, marker.data(), m);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - p) : std::string_view::npos;
}

} // namespace leafwright
