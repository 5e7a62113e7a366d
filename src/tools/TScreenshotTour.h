#pragma once

#include <filesystem>

#include <QString>

class TLeafwrightForm;

// Fills the window with a sample project from `programFolder` (its Sample and Themes), builds
// it, and saves a picture of each wizard step and of the saved projects into `folder` (for the
// documentation). Boxes are answered silently meanwhile.
void TakeScreenshotTour(
    TLeafwrightForm& window, const std::filesystem::path& programFolder, const QString& folder);
