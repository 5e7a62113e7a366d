#pragma once

#include <filesystem>
#include <string>

#include <QString>

// The window's edge between widget text and the core's text: the core holds UTF-8 bytes, and
// memo text with CR LF between lines where widgets use LF.

inline std::string ToCore(const QString& text)
{
    return text.toUtf8().toStdString();
}
inline QString FromCore(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
std::string MemoToCore(const QString& text);
QString MemoFromCore(const std::string& text);

// A path under the program folder, as text for a dialog or the desktop opener.
QString PathText(const std::filesystem::path& path);
