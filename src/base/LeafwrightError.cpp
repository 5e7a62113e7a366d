#include "base/LeafwrightError.h"

#include <cstring>

void ThrowFileError(const std::string& action, const std::filesystem::path& file, int err)
{
    throw LeafwrightError(action + " \"" + file.string() + "\": " + std::strerror(err), file);
}
