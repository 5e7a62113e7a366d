#include "ui/UiServices.h"

#include "ui/DesktopUiServices.h"

namespace {
UiServices* installed = nullptr;
}

UiServices& UiServices::instance()
{
    static DesktopUiServices desktop;
    return installed ? *installed : desktop;
}

void UiServices::setInstance(UiServices* services)
{
    installed = services;
}
