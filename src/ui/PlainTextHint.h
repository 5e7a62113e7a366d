#pragma once

#include <QString>

// A hint (tool tip) that shows `text` exactly as written: Qt reads a tool tip that looks like
// markup ("Insert New Line (<br>)") as HTML, so such a text is escaped and marked as rich text.
QString PlainTextHint(const QString& text);
