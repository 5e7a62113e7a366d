/*
 * Builds the failure table PageBreakFilter falls back through; for "abab" it is 0, 0, 0, 1, 2.
 */
#include "builder/PageBreakFilter.h"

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

} // namespace leafwright
