#include "store/ProjectFields.h"

#include <array>
#include <charconv>
#include <climits>

#include "base/LeafwrightError.h"
#include "base/TextCase.h"
#include "base/TextLines.h"
#include "publish/PublishAddress.h"

namespace leafwright {

namespace {

    using S = ProjectSettings;

    ProjectField Text(
        const char* key, FieldKind kind, std::string S::*member, FieldCheck check = FieldCheck::None)
    {
        return ProjectField { key, kind, member, nullptr, nullptr, check };
    }

    ProjectField Number(const char* key, int S::*member, std::span<const char* const> choices)
    {
        return ProjectField { key, FieldKind::Integer, nullptr, member, nullptr, FieldCheck::Choice,
            choices };
    }

    constexpr std::array<const char*, 3> kContentTypes { "characters", "words", "paragraphs" };
    constexpr std::array<const char*, 2> kPrefixTypes { "by text", "by numbers" };
    constexpr std::array<const char*, 2> kSwitch { "off", "on" };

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
        for (std::size_t i = 0; i < field.choices.size(); ++i)
            if (value == std::to_string(i) || value == field.choices[i])
                return static_cast<int>(i);
        return -1;
    }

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
    throw LeafwrightError("No field holds this setting");
}

std::string FieldFault(const ProjectField& field, const std::string& value)
{
    switch (field.check) {
    case FieldCheck::None:
        return {};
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
        return value.empty() ? std::string()
                             : AddressFault(value, [](const std::string& v) { ParsePublishAddress(v); });
    }
    return {};
}

std::string FieldValueText(const ProjectField& field)
{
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
    // A publishing address is never echoed: it may hold a password, which the fault masks.
    if (!fault.empty() && field.check == FieldCheck::PublishAddress)
        throw LeafwrightError(key + " is refused: " + fault);
    auto refuse
        = [&](const std::string& why) { throw LeafwrightError(key + "=" + value + " is refused: " + why); };
    const bool oneLine = field.kind == FieldKind::Line || field.kind == FieldKind::OptionalLine;
    if (oneLine && field.check != FieldCheck::Renamed && value.find_first_of("\r\n") != std::string::npos)
        refuse("a one-line setting can't hold a line break");
    if (!fault.empty())
        refuse(fault);
    switch (field.kind) {
    case FieldKind::Integer:
        settings.*field.number = ChoiceOf(field, value);
        return;
    case FieldKind::Feeds:
        settings.*field.list = SplitLines(value);
        return;
    case FieldKind::Memo:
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
    const bool hasSign = !text.empty() && (text[0] == '+' || text[0] == '-');
    const bool negative = hasSign && text[0] == '-';
    // Into an unsigned type, from_chars takes digits alone: a second sign is not a number.
    unsigned long long magnitude = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data() + (hasSign ? 1 : 0), last, magnitude);
    if (error != std::errc() || end != last)
        return false;
    if (magnitude > static_cast<unsigned long long>(INT_MAX) + (negative ? 1 : 0))
        return false;
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

std::string SiteBase(std::string_view siteAddress)
{
    if (IsBlank(siteAddress))
        return {};
    const std::string quoted = "\"" + std::string(siteAddress) + "\"";
    auto refuse = [&](const std::string& why) {
        throw LeafwrightError("The site address " + quoted + " is not a web address: " + why
            + ". Write it as the site will be reached, for example https://example.com/guide/");
    };
    const std::string scheme = ToUpperAscii(siteAddress.substr(0, 8));
    std::size_t hostStart = 0;
    if (scheme == "HTTPS://")
        hostStart = 8;
    else if (scheme.starts_with("HTTP://"))
        hostStart = 7;
    else
        refuse("it must begin with http:// or https://");
    for (const char c : siteAddress) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127)
            refuse(
                "it may hold no spaces, control characters or letters outside ASCII (percent-encode them)");
        if (c == '"' || c == '<' || c == '>' || c == '\\' || c == '`' || c == '{' || c == '}' || c == '|'
            || c == '^')
            refuse(std::string("it may not hold the character ") + c);
        if (c == '?' || c == '#')
            refuse("it names the site's folder, without a query or a fragment");
    }
    const std::size_t hostEnd = siteAddress.find('/', hostStart);
    const std::string_view host = siteAddress.substr(hostStart, hostEnd - hostStart);
    if (host.empty() || host.front() == ':' || host.front() == '@')
        refuse("it has no host name");
    std::string base(siteAddress);
    if (base.back() != '/')
        base.push_back('/');
    return base;
}

} // namespace leafwright
