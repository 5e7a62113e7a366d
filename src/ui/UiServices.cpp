/*
 * Holds one process-wide, unowned pointer to the installed services; reading it while unset
 * aborts, and replacing it returns the old one.
 */
#include "ui/UiServices.h"

#include <QtGlobal>

namespace {
UiServices* installed = nullptr;
}

UiServices& UiServices::instance()
{
    if (!installed)
        qFatal("No desktop interface is installed: install a UiServices before showing a window");
    return *installed;
}

UiServices* UiServices::setInstance(UiServices* services)
{
    UiServices* previous = installed;
    installed = services;
    return previous;
}
