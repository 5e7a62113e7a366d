#pragma once

#include <QString>

// A file-dialog filter in the one-string form "description|*.a;*.b" turned into Qt's
// "description (*.a *.b)"; a pattern list already at the end of the description is dropped,
// so each pattern shows once.
QString QtFileFilter(const QString& filter);
