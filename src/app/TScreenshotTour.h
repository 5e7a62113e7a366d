#pragma once

#include <QString>

class TLeafwrightForm;

// Fills the window with a sample project in its program folder, builds it, and saves a
// picture of each wizard step and of the saved projects into `folder` (for the documentation).
// Boxes are answered silently meanwhile.
void TakeScreenshotTour(TLeafwrightForm& window, const QString& folder);
