/*
 * Memo text gains CR LF line ends on its way to the core and loses them coming back; paths become
 * text.
 */
#include "ui/SettingsText.h"

#include "base/TextLines.h"

using namespace leafwright;

std::string MemoToCore(const QString& text)
{
    return LfToCrLf(ToCore(text));
}

QString MemoFromCore(const std::string& text)
{
    return FromCore(CrLfToLf(text));
}

QString PathText(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}
