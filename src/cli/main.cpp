#include <clocale>
#include <cstdio>
#include <unistd.h>

#include "cli/CommandLine.h"

int main(int argc, char** argv)
{
    // Puts the user's locale in effect. Progress is drawn only when standard error is a terminal.
    std::setlocale(LC_ALL, "");
    return RunCommandLine(argc, argv, stdout, stderr, isatty(STDERR_FILENO) != 0);
}
