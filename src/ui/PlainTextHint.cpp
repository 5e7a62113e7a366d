#include "ui/PlainTextHint.h"

#include <QTextDocument>

QString PlainTextHint(const QString& text)
{
    if (!Qt::mightBeRichText(text) && !text.contains(u'&'))
        return text;
    // "white-space: pre" keeps runs of spaces, as a plain tool tip would.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
