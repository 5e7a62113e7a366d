#pragma once

#include <filesystem>

#include "base/DataFolders.h"

class QWidget;

// The window's folders: the core's rules (leafwright::ResolveDataFolders) with the user's data,
// cache and runtime folders as QStandardPaths gives them, so the window and leafwright-cli use
// the same Projects.ini.
leafwright::DataFolders WindowDataFolders(const std::filesystem::path& programFolder);

// Qt takes the home folder from HOME alone ("/" when unset); the core falls back to the
// password database. Called before the application object exists, this sets HOME from there
// when it is unset or empty, so both find the same folders.
void FillHomeFromPasswordDatabase();

// Opens `folder` with the desktop, or shows a warning naming it when it is not there (a shared
// folder missing from an incomplete installation).
void OpenFolder(QWidget* parent, const std::filesystem::path& folder);

// Opens the program's own welcome page, shipped beside the samples: what Leafwright does, where
// its templates are and how to make one, and its licence. The banner and "Purchase Templates"
// lead there (no template is sold).
void OpenWelcomePage(QWidget* parent, const leafwright::DataFolders& folders);
