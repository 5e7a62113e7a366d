#pragma once

#include <QString>

// The program's home page, opened by the banner and by "Purchase Templates".
inline QString HomePage()
{
    return QStringLiteral("https://leafwright.org/");
}
