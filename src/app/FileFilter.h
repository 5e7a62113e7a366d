#pragma once

#include <QString>

// A file-dialog filter in the one-string form "description|*.a;*.b" turned into Qt's
// "description (*.a *.b)".
QString QtFileFilter(const QString& filter);
