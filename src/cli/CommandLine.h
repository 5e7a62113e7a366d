#pragma once

#include <cstdio>

// leafwright-cli [--app-folder DIR] list [--json]
// leafwright-cli [--app-folder DIR] build NAME [--publish]
// leafwright-cli [--app-folder DIR] publish NAME [--to ADDRESS] [--dry-run] [--accept-host-key FP]
// leafwright-cli [--app-folder DIR] show|new|set|rename|delete ... (ProjectCommands.h)
// leafwright-cli --help
//
// Runs one command and gives the exit status: 0 done (a build reported its page count),
// 1 a build's check stopped it or a delete was not confirmed, 2 an error or a wrong argument.
int RunCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err, bool showProgress);
