#include "store/ProjectFields.h"

#include <array>

#include "base/TextCase.h"

namespace leafwright {

namespace {

    using S = ProjectSettings;

    ProjectField Text(const char* key, FieldKind kind, std::string S::*member)
    {
        return ProjectField { key, kind, member, nullptr, nullptr };
    }

    ProjectField Number(const char* key, int S::*member)
    {
        return ProjectField { key, FieldKind::Integer, nullptr, member, nullptr };
    }

    const std::array<ProjectField, 21> Fields = {
        Text("ProjectName", FieldKind::Line, &S::ProjectName),
        Text("ContentFile", FieldKind::Line, &S::ContentFile),
        Text("PageTemplate", FieldKind::Line, &S::PageTemplate),
        Text("OutputLocation", FieldKind::Line, &S::OutputLocation),
        Text("CharsPerPage", FieldKind::Line, &S::CharsPerPage),
        Number("ContentType", &S::ContentType),
        Text("PageBreak", FieldKind::Line, &S::PageBreak),
        ProjectField { "FeedsList", FieldKind::Feeds, nullptr, nullptr, &S::FeedsList },
        Text("AffiliateCodes", FieldKind::Memo, &S::AffiliateCodes),
        Text("FormCode", FieldKind::Memo, &S::FormCode),
        Text("BottomLinks", FieldKind::Memo, &S::BottomLinks),
        Text("KeywordLinks", FieldKind::Memo, &S::KeywordLinks),
        Text("HeaderTitle", FieldKind::Line, &S::HeaderTitle),
        Text("HeaderSlogan", FieldKind::Line, &S::HeaderSlogan),
        Text("Prefix", FieldKind::Line, &S::Prefix),
        Number("PrefixType", &S::PrefixType),
        Text("HeaderLogo", FieldKind::Line, &S::HeaderLogo),
        Text("HeaderOnPage", FieldKind::Line, &S::HeaderOnPage),
        Text("PublishTo", FieldKind::OptionalLine, &S::PublishTo),
        Text("SiteAddress", FieldKind::Line, &S::SiteAddress),
        Number("AllPage", &S::AllPage),
    };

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

} // namespace leafwright
