/*
 * Turns publishing addresses to and from their text form. ParsePublishAddress first refuses any
 * text holding a password, then splits scheme, user, host, port and path, percent-decoding user
 * and path; text without "://" is a local folder. ToString writes the text form back with the
 * needed escapes. Every refusal goes through Refuse, which masks user-info before quoting the
 * text.
 */
#include "publish/PublishAddress.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "base/LeafwrightError.h"
#include "base/PercentEncoding.h"

namespace leafwright {

namespace {

    // The text with any user-info masked but the user's name, so that no message ever shows a
    // password, however it is written: everything from the first ':' after the user's name up to
    // the last '@' is hidden.
    std::string Masked(const std::string& text)
    {
        const std::size_t start = text.find("://");
        if (start == std::string::npos)
            return text;
        const std::size_t at = text.rfind('@');
        if (at == std::string::npos || at < start + 3)
            return text;
        const std::size_t colon = text.find(':', start + 3);
        if (colon == std::string::npos || colon > at)
            return text;
        return text.substr(0, colon + 1) + "***" + text.substr(at);
    }

    // Whether the text holds a password, looked at before anything else is read from it: a ':'
    // before an '@' (a password may hold '/', so the first '/' does not end the user-info).
    bool HoldsPassword(std::string_view rest)
    {
        const std::size_t at = rest.find('@');
        // "me:pw@host" holds one; text starting with '[' is left out so a bracketed IPv6 host's
        // colons are not taken for a password.
        return at != std::string_view::npos && rest.substr(0, at).find(':') != std::string_view::npos
            && !rest.substr(0, at).starts_with('[');
    }

    [[noreturn]] void Refuse(const std::string& text, const std::string& why)
    {
        throw LeafwrightError("The publishing address \"" + Masked(text) + "\" " + why);
    }

    std::string Decode(const std::string& text, std::string_view part)
    {
        std::optional<std::string> decoded = leafwright::PercentDecode(part);
        if (!decoded)
            Refuse(text, "has a '%' that is not followed by two hexadecimal digits.");
        const std::string& out = *decoded;
        // Checked after decoding, so %0A or %00 is refused as well as a literal one.
        if (out.find('\0') != std::string::npos || out.find('\n') != std::string::npos
            || out.find('\r') != std::string::npos)
            Refuse(text, "holds a line break or a zero byte.");
        return std::move(*decoded);
    }

    // Escapes what the text form can't hold as it is: '%', '@' and ':' in a user name, a space,
    // control characters. Letters outside ASCII stay as they are.
    std::string Encode(std::string_view part, std::string_view special)
    {
        // The lambda names the bytes kept as they are: ASCII above space except DEL, '%' and the
        // extra characters, and every byte from 128 up, so letters outside ASCII pass unchanged.
        return leafwright::PercentEncode(part, [special](unsigned char b) {
            return b > 32 && b != 127 && b != '%'
                && special.find(static_cast<char>(b)) == std::string_view::npos;
        });
    }

    const char* SchemeName(PublishScheme scheme)
    {
        switch (scheme) {
        case PublishScheme::Sftp:
            return "sftp";
        case PublishScheme::Ftps:
            return "ftps";
        case PublishScheme::Ftp:
            return "ftp";
        case PublishScheme::Folder:
            break;
        }
        return "";
    }

} // namespace

int PublishAddress::EffectivePort() const
{
    if (port != 0)
        return port;
    // Both FTP schemes use 21.
    return scheme == PublishScheme::Sftp ? 22 : 21;
}

std::string PublishAddress::ToString() const
{
    if (scheme == PublishScheme::Folder)
        return path;
    std::string text = std::string(SchemeName(scheme)) + "://";
    if (!user.empty())
        text += Encode(user, "@:/") + "@";
    text += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != 0)
        text += ":" + std::to_string(port);
    if (!path.empty())
        text += (path[0] == '/' ? "" : "/") + Encode(path, "");
    return text;
}

std::string PublishAddress::KnownHostsName() const
{
    const int p = EffectivePort();
    // Port 22 gives "host", port 2222 gives "[host]:2222"; FTP's 21 is bracketed too.
    return p == 22 ? host : "[" + host + "]:" + std::to_string(p);
}

namespace {

    // A folder on this machine, resolved now, so that the folder and its record stay the same
    // wherever the publish is started from.
    PublishAddress ParseFolder(const std::string& text)
    {
        if (text.empty() || text.find_first_not_of(" \t") == std::string::npos)
            Refuse(text, "is empty: give sftp://user@host/folder, ftps://..., ftp://... or a folder.");
        if (text.find('\n') != std::string::npos || text.find('\r') != std::string::npos)
            Refuse(text, "holds a line break.");
        PublishAddress address;
        std::error_code ec;
        // Resolved against the current folder; if that fails, the text is kept as given.
        address.path = std::filesystem::absolute(text, ec).lexically_normal().string();
        if (ec)
            address.path = text;
        // lexically_normal keeps a trailing separator, so "/srv/www/" is cut to "/srv/www" here;
        // "/" itself stays.
        if (address.path.size() > 1 && address.path.ends_with('/'))
            address.path.pop_back();
        return address;
    }

    // The host and port of "host[:port]" or "[v6]:port" into `address`.
    void ParseHostAndPort(const std::string& text, std::string_view authority, PublishAddress& address)
    {
        std::string_view portText;
        if (authority.starts_with('[')) {
            const std::size_t close = authority.find(']');
            if (close == std::string_view::npos)
                Refuse(text, "has an IPv6 host without its closing ']'.");
            address.host = std::string(authority.substr(1, close - 1));
            authority.remove_prefix(close + 1);
            if (authority.starts_with(':'))
                portText = authority.substr(1);
            else if (!authority.empty())
                Refuse(text, "has something after the host's ']' that is not a port.");
        } else {
            const std::size_t colon = authority.find(':');
            address.host = std::string(authority.substr(0, colon));
            if (colon != std::string_view::npos)
                portText = authority.substr(colon + 1);
        }
        if (address.host.empty())
            Refuse(text, "names no host.");
        if (address.host.find_first_of(" \t%/\\") != std::string::npos)
            Refuse(text, "has a host name with a character no host name has.");
        // A ':' with nothing after it also lands here and fails to parse, so "host:" and "[::1]:"
        // are refused.
        if (!portText.empty() || authority.ends_with(':')) {
            int port = 0;
            const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
            // The whole text must be digits: "22x" and "+22" fail, as do 0 and 70000 on the range
            // check.
            if (ec != std::errc() || end != portText.data() + portText.size() || port < 1 || port > 65535)
                Refuse(text, "has the port \"" + std::string(portText) + "\", not a number from 1 to 65535.");
            address.port = port;
        }
    }

} // namespace

PublishAddress ParsePublishAddress(const std::string& text)
{
    const std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos)
        return ParseFolder(text);
    // Checked before anything else, so a password is refused whatever else is wrong with the text.
    if (HoldsPassword(std::string_view(text).substr(schemeEnd + 3)))
        Refuse(text,
            "holds a password. Leave it out: the window keeps it in the desktop's secret store, "
            "the command line reads ~/.netrc or LEAFWRIGHT_PASSWORD.");
    PublishAddress address;
    const std::string scheme = text.substr(0, schemeEnd);
    if (scheme == "sftp")
        address.scheme = PublishScheme::Sftp;
    else if (scheme == "ftps")
        address.scheme = PublishScheme::Ftps;
    else if (scheme == "ftp")
        address.scheme = PublishScheme::Ftp;
    else
        Refuse(text, "has the unknown kind \"" + scheme + "\": use sftp://, ftps:// or ftp://.");

    const std::string_view rest = std::string_view(text).substr(schemeEnd + 3);
    const std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    if (slash != std::string_view::npos) {
        address.path = Decode(text, rest.substr(slash));
        // "/" alone means the login folder and is kept empty; "/~/www" loses its leading '/' to
        // become "~/www".
        if (address.path == "/")
            address.path.clear();
        else if (address.path.starts_with("/~"))
            address.path.erase(0, 1);
    }
    // The authority ends at the first '/', and its last '@' splits the user from the host, so
    // "a@b@host" has the user "a@b".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        address.user = Decode(text, authority.substr(0, at));
        authority.remove_prefix(at + 1);
    }
    ParseHostAndPort(text, authority, address);
    return address;
}

} // namespace leafwright
