/*
 * Gives FileErrc its own error category so its values print readable reasons, and builds the
 * errors that name an action, a file and a reason while carrying the file and the error code.
 */
#include "base/LeafwrightError.h"

namespace leafwright {

namespace {

    class FileErrorCategory : public std::error_category {
    public:
        const char* name() const noexcept override { return "leafwright-file"; }
        std::string message(int value) const override
        {
            switch (static_cast<FileErrc>(value)) {
            case FileErrc::NotRegularFile:
                return "not a regular file";
            case FileErrc::TooLarge:
                return "too large";
            }
            // A value matching no FileErrc case leaves the switch and gets this text.
            return "unknown error";
        }
    };

} // namespace

std::error_code make_error_code(FileErrc e) noexcept
{
    static const FileErrorCategory category;
    return { static_cast<int>(e), category };
}

void ThrowFileError(const std::string& action, const std::filesystem::path& file, std::error_code code)
{
    throw LeafwrightError(action + " \"" + file.string() + "\": " + code.message(), file, code);
}

void ThrowFileError(const std::string& action, const std::filesystem::path& file, int err)
{
    // errno values use the generic category, whose message is the system's text for the code, e.g.
    // EACCES gives "Permission denied".
    ThrowFileError(action, file, std::error_code(err, std::generic_category()));
}

} // namespace leafwright
