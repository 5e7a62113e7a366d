/*
 * Describes the editable project settings as a table of ProjectField entries, each tying a key to
 * a ProjectSettings member, a kind of value and a check. Fields are found by key through SameText,
 * or by member pointer. FieldFault and FieldValueText read the check to judge a value or describe
 * what it takes, and SetFieldText checks a value, refuses it with a message or stores it through
 * the member pointer that suits its kind. The second half checks site addresses: SiteBase tests
 * scheme, user info, characters and host, and returns the address ending in "/", and every message
 * it writes masks any user info.
 */
#include "store/ProjectFields.h"

#include <array>
#include <charconv>
#include <climits>

#include "base/HexText.h"
#include "base/LeafwrightError.h"
#include "base/TextCase.h"
#include "base/TextLines.h"
#include "publish/PublishAddress.h"

namespace leafwright {

namespace {

    using S = ProjectSettings;

    // A text field sets only `text`; the number and list pointers stay null.
    ProjectField Text(
        const char* key, FieldKind kind, std::string S::*member, FieldCheck check = FieldCheck::None)
    {
        return ProjectField { key, kind, member, nullptr, nullptr, check };
    }

    // A Choice field stores the index of the chosen entry in `choices` as an int.
    ProjectField Number(const char* key, int S::*member, std::span<const char* const> choices)
    {
        return ProjectField { key, FieldKind::Integer, nullptr, member, nullptr, FieldCheck::Choice,
            choices };
    }

    constexpr std::array<const char*, 3> kContentTypes { "characters", "words", "paragraphs" };
    constexpr std::array<const char*, 2> kPrefixTypes { "by text", "by numbers" };
    constexpr std::array<const char*, 2> kSwitch { "off", "on" };

    // FindProjectField and FieldOf return the first match, in this order. The declared size must
    // stay equal to the count of entries. FeedsList is the only entry with a list member and is
    // written out in full, since neither helper sets one.
    const std::array<ProjectField, 21> Fields = {
        Text("ProjectName", FieldKind::Line, &S::ProjectName, FieldCheck::Renamed),
        Text("ContentFile", FieldKind::Line, &S::ContentFile),
        Text("PageTemplate", FieldKind::Line, &S::PageTemplate),
        Text("OutputLocation", FieldKind::Line, &S::OutputLocation),
        Text("CharsPerPage", FieldKind::Line, &S::CharsPerPage, FieldCheck::CountFrom1),
        Number("ContentType", &S::ContentType, kContentTypes),
        Text("PageBreak", FieldKind::Line, &S::PageBreak),
        ProjectField { "FeedsList", FieldKind::Feeds, nullptr, nullptr, &S::FeedsList },
        Text("AffiliateCodes", FieldKind::Memo, &S::AffiliateCodes),
        Text("FormCode", FieldKind::Memo, &S::FormCode),
        Text("BottomLinks", FieldKind::Memo, &S::BottomLinks),
        Text("KeywordLinks", FieldKind::Memo, &S::KeywordLinks),
        Text("HeaderTitle", FieldKind::Line, &S::HeaderTitle),
        Text("HeaderSlogan", FieldKind::Line, &S::HeaderSlogan),
        Text("Prefix", FieldKind::Line, &S::Prefix),
        Number("PrefixType", &S::PrefixType, kPrefixTypes),
        Text("HeaderLogo", FieldKind::Line, &S::HeaderLogo),
        Text("HeaderOnPage", FieldKind::Line, &S::HeaderOnPage, FieldCheck::CountFrom0),
        Text("PublishTo", FieldKind::OptionalLine, &S::PublishTo, FieldCheck::PublishAddress),
        Text("SiteAddress", FieldKind::Line, &S::SiteAddress, FieldCheck::SiteAddress),
        Number("AllPage", &S::AllPage, kSwitch),
    };

    // "0 ("characters"), 1 ("words") or 2 ("paragraphs")": what a Choice field takes.
    std::string ChoicesText(std::span<const char* const> choices)
    {
        // For kSwitch this gives 0 ("off") or 1 ("on"); a third entry would be preceded by ", " on
        // the middle one.
        std::string text;
        for (std::size_t i = 0; i < choices.size(); ++i)
            text += std::string(i == 0                ? ""
                            : i + 1 == choices.size() ? " or "
                                                      : ", ")
                + std::to_string(i) + " (\"" + choices[i] + "\")";
        return text;
    }

    // The number a Choice field's value gives, or -1 when it names none.
    int ChoiceOf(const ProjectField& field, const std::string& value)
    {
        // Takes the index as decimal text ("1") or the choice's word exactly, letter case
        // included, so "01" and "On" name none.
        for (std::size_t i = 0; i < field.choices.size(); ++i)
            if (value == std::to_string(i) || value == field.choices[i])
                return static_cast<int>(i);
        return -1;
    }

    // With least 1, "0" is refused and "+5" passes; "5 " and "2147483648" fail ParseWholeNumber.
    std::string CountFault(const std::string& value, long long least)
    {
        long long number = 0;
        if (ParseWholeNumber(value, number) && number >= least)
            return {};
        return "give a whole number of " + std::to_string(least) + " or more";
    }

    // The fault an address parser throws, or nothing when it takes `value`.
    template <typename Parse> std::string AddressFault(const std::string& value, Parse parse)
    {
        // Only LeafwrightError becomes a fault text; any other exception passes through.
        try {
            parse(value);
        } catch (const LeafwrightError& e) {
            return e.what();
        }
        return {};
    }

} // namespace

std::span<const ProjectField> ProjectFields()
{
    return Fields;
}

const ProjectField* FindProjectField(std::string_view key)
{
    for (const auto& field : Fields)
        if (SameText(field.key, key))
            return &field;
    return nullptr;
}

const ProjectField& FieldOf(std::string ProjectSettings::*member)
{
    for (const auto& field : Fields)
        if (field.text == member)
            return field;
    // Throws when no entry holds `member` as its text member.
    throw LeafwrightError("No field holds this setting");
}

std::string FieldFault(const ProjectField& field, const std::string& value)
{
    switch (field.check) {
    case FieldCheck::None:
        return {};
    // Every value is refused, so ProjectName is never set through SetFieldText.
    case FieldCheck::Renamed:
        return "a project's name is changed with rename";
    case FieldCheck::Choice:
        return ChoiceOf(field, value) >= 0 ? std::string() : "give " + ChoicesText(field.choices);
    case FieldCheck::CountFrom1:
        return CountFault(value, 1);
    case FieldCheck::CountFrom0:
        return CountFault(value, 0);
    case FieldCheck::SiteAddress:
        return AddressFault(value, [](const std::string& v) { SiteBase(v); });
    case FieldCheck::PublishAddress:
        // An empty PublishTo is taken as it is; any other value must parse as a publishing
        // address.
        return value.empty() ? std::string()
                             : AddressFault(value, [](const std::string& v) { ParsePublishAddress(v); });
    }
    return {};
}

std::string FieldValueText(const ProjectField& field)
{
    // A checked field is described by its check. An unchecked one is described by its kind, and
    // the one-line kinds end at the default text.
    switch (field.check) {
    case FieldCheck::None:
        break;
    case FieldCheck::Renamed:
        return "the project's name, changed with rename";
    case FieldCheck::Choice:
        return ChoicesText(field.choices);
    case FieldCheck::CountFrom1:
        return "a whole number of 1 or more";
    case FieldCheck::CountFrom0:
        return "a whole number of 0 or more";
    case FieldCheck::SiteAddress:
        return "a web address (http:// or https://), or blank";
    case FieldCheck::PublishAddress:
        return "a publishing address (sftp://, ftps://, ftp:// or a folder), or empty";
    }
    switch (field.kind) {
    case FieldKind::Memo:
        return "text of several lines, or @FILE";
    case FieldKind::Feeds:
        return "feed addresses, one a line, or @FILE";
    case FieldKind::Line:
    case FieldKind::OptionalLine:
    case FieldKind::Integer:
        break;
    }
    return "one line of text";
}

void SetFieldText(ProjectSettings& settings, const ProjectField& field, const std::string& value)
{
    const std::string key = field.key;
    const std::string fault = FieldFault(field, value);
    // A publishing address, or a site address with a user name, is never echoed: it may hold a
    // password, which the fault masks.
    const bool mayHoldPassword = field.check == FieldCheck::PublishAddress
        || (field.check == FieldCheck::SiteAddress && SiteAddressHoldsUserInfo(value));
    // A refused value that may hold a password is reported without echoing it. This test comes
    // before the line-break test, so that message never echoes it either.
    if (!fault.empty() && mayHoldPassword)
        throw LeafwrightError(key + " is refused: " + fault);
    auto refuse
        = [&](const std::string& why) { throw LeafwrightError(key + "=" + value + " is refused: " + why); };
    const bool oneLine = field.kind == FieldKind::Line || field.kind == FieldKind::OptionalLine;
    // ProjectName is exempt because its Renamed fault refuses every value with its own message.
    if (oneLine && field.check != FieldCheck::Renamed && value.find_first_of("\r\n") != std::string::npos)
        refuse("a one-line setting can't hold a line break");
    if (!fault.empty())
        refuse(fault);
    switch (field.kind) {
    case FieldKind::Integer:
        // The fault was empty, so ChoiceOf finds an index here.
        settings.*field.number = ChoiceOf(field, value);
        return;
    case FieldKind::Feeds:
        settings.*field.list = SplitLines(value);
        return;
    case FieldKind::Memo:
        // A memo's lines are stored with CR LF ends, the ends a page's text uses.
        settings.*field.text = LfToCrLf(value);
        return;
    case FieldKind::Line:
    case FieldKind::OptionalLine:
        settings.*field.text = value;
        return;
    }
}

bool ParseWholeNumber(const std::string& text, long long& value)
{
    // Takes an optional sign and then digits only, from INT_MIN to INT_MAX. "-2147483648" parses
    // as INT_MAX + 1 with a minus sign; "2147483648", "", "+", "+-1" and " 1" fail.
    const bool hasSign = !text.empty() && (text[0] == '+' || text[0] == '-');
    const bool negative = hasSign && text[0] == '-';
    // Into an unsigned type, from_chars takes digits alone: a second sign is not a number.
    unsigned long long magnitude = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data() + (hasSign ? 1 : 0), last, magnitude);
    // Trailing characters such as "12a" leave end short of last, so they fail too; from_chars also
    // reports an overflow of unsigned long long.
    if (error != std::errc() || end != last)
        return false;
    if (magnitude > static_cast<unsigned long long>(INT_MAX) + (negative ? 1 : 0))
        return false;
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

namespace {

    // Where the host part of a web address starts (after "http://" or "https://", any letter
    // case), or 0 when the address has neither.
    std::size_t HostStart(std::string_view address)
    {
        const std::string scheme = ToUpperAscii(address.substr(0, 8));
        if (scheme == "HTTPS://")
            return 8;
        return scheme.starts_with("HTTP://") ? 7 : 0;
    }

    // The "@" that ends a user name (and password) before the host, or npos.
    std::size_t UserInfoEnd(std::string_view address)
    {
        const std::size_t hostStart = HostStart(address);
        const std::size_t at = address.substr(0, address.find('/', hostStart)).rfind('@');
        return hostStart > 0 && at != std::string_view::npos && at >= hostStart ? at : std::string_view::npos;
    }

    // The address quoted as messages show it, a user name and password in it masked.
    std::string ShownAddress(std::string_view address)
    {
        const std::size_t at = UserInfoEnd(address);
        if (at == std::string_view::npos)
            return "\"" + std::string(address) + "\"";
        return "\"" + std::string(address.substr(0, HostStart(address))) + "***"
            + std::string(address.substr(at)) + "\"";
    }

    // What is wrong with the characters of a site address, or nothing.
    std::string CharacterFault(std::string_view address)
    {
        for (std::size_t i = 0; i < address.size(); ++i) {
            const char c = address[i];
            const auto u = static_cast<unsigned char>(c);
            // Bytes 0 to 32 (controls and space) and 127 up (DEL and every byte of a UTF-8
            // sequence) are refused.
            if (u <= 32 || u >= 127)
                return "it may hold no spaces, control characters or letters outside ASCII (percent-encode "
                       "them)";
            if (c == '"' || c == '<' || c == '>' || c == '\\' || c == '`' || c == '{' || c == '}' || c == '|'
                || c == '^')
                return std::string("it may not hold the character ") + c;
            if (c == '?' || c == '#')
                return "it names the site's folder, without a query or a fragment";
            // A "%" needs two hexadecimal digits after it: "%2F" passes, while "%zz" or a "%2" at
            // the end fails.
            if (c == '%'
                && (i + 2 >= address.size() || HexDigitValue(address[i + 1]) < 0
                    || HexDigitValue(address[i + 2]) < 0))
                return "its \"%\" begins no escape of two hexadecimal digits (write a percent sign as %25)";
        }
        return {};
    }

} // namespace

std::string SiteBase(std::string_view siteAddress)
{
    // A blank address gives an empty base, and with it no page tags.
    if (IsBlank(siteAddress))
        return {};
    auto refuse = [&](const std::string& why) {
        throw LeafwrightError("The site address " + ShownAddress(siteAddress) + " is not a web address: "
            + why + ". Write it as the site will be reached, for example https://example.com/guide/");
    };
    const std::size_t hostStart = HostStart(siteAddress);
    if (hostStart == 0)
        refuse("it must begin with http:// or https://");
    if (UserInfoEnd(siteAddress) != std::string_view::npos)
        refuse("it may hold no user name or password before the host (user:password@), since every page "
               "shows the address");
    if (const std::string fault = CharacterFault(siteAddress); !fault.empty())
        refuse(fault);
    const std::size_t hostEnd = siteAddress.find('/', hostStart);
    const std::string_view host = siteAddress.substr(hostStart, hostEnd - hostStart);
    if (host.empty() || host.front() == ':')
        refuse("it has no host name");
    std::string base(siteAddress);
    if (base.back() != '/')
        base.push_back('/');
    return base;
}

bool SiteAddressHoldsUserInfo(std::string_view siteAddress)
{
    // SetFieldText uses this to decide whether a refused site address may be quoted.
    return UserInfoEnd(siteAddress) != std::string_view::npos;
}

} // namespace leafwright
