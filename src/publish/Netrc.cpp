/*
 * Looks up a login and password in a netrc file. Tokens turns the whole text into words, quoted or
 * not, dropping macdef bodies; FindNetrcLogin groups the words into entries, each opened by
 * "machine" or "default" and filled by the login and password after it, and searches machine
 * entries before default ones.
 */
#include "publish/Netrc.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/LeafwrightError.h"

namespace leafwright {

namespace {

    // Words separated by blanks; a "quoted word" may hold blanks and \-escapes. A macdef's body
    // (up to a blank line) is left out.
    std::vector<std::string> Tokens(const std::string& text)
    {
        std::vector<std::string> tokens;
        std::size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++i;
                continue;
            }
            std::string word;
            if (c == '"') {
                // Inside quotes a backslash takes the next character literally, so \" keeps a
                // quote in the word; an unclosed quote runs to the end of the text.
                for (++i; i < text.size() && text[i] != '"'; ++i) {
                    if (text[i] == '\\' && i + 1 < text.size())
                        ++i;
                    word.push_back(text[i]);
                }
                ++i;
            } else {
                for (; i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n'
                     && text[i] != '\r';
                     ++i) {
                    if (text[i] == '\\' && i + 1 < text.size())
                        ++i;
                    word.push_back(text[i]);
                }
            }
            // The macro's name and body, up to the next empty line or the end, are dropped with
            // the macdef word.
            if (word == "macdef") {
                const std::size_t end = text.find("\n\n", i);
                i = end == std::string::npos ? text.size() : end + 2;
                continue;
            }
            tokens.push_back(std::move(word));
        }
        return tokens;
    }

} // namespace

std::optional<NetrcLogin> FindNetrcLogin(
    const std::filesystem::path& file, const std::string& host, const std::string& user)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        const int err = errno;
        std::error_code ec;
        if (!std::filesystem::exists(file, ec))
            return std::nullopt;
        ThrowFileError("Cannot read the netrc file", file, err);
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::vector<std::string> tokens = Tokens(text.str());

    struct Entry {
        bool isDefault = false;
        std::string machine;
        NetrcLogin login;
    };
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        // A keyword that is the last token has no value and is ignored.
        const bool hasValue = i + 1 < tokens.size();
        if (t == "machine" && hasValue) {
            entries.push_back(Entry { false, tokens[++i], {} });
        } else if (t == "default") {
            entries.push_back(Entry { true, {}, {} });
        } else if (!entries.empty() && hasValue && t == "login") {
            entries.back().login.login = tokens[++i];
        } else if (!entries.empty() && hasValue && t == "password") {
            entries.back().login.password = tokens[++i];
        } else if (hasValue && t == "account") {
            ++i;
        }
    }
    // Machine entries are searched first, in file order, so an earlier default entry never shadows
    // one for the host.
    for (const Entry& e : entries)
        if (!e.isDefault && e.machine == host && (user.empty() || e.login.login == user))
            return e.login;
    for (const Entry& e : entries)
        if (e.isDefault && (user.empty() || e.login.login == user))
            return e.login;
    return std::nullopt;
}

} // namespace leafwright
