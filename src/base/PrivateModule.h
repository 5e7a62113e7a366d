#pragma once

#include <filesystem>
#include <string>

namespace leafwright {

// The program's own shared modules (built from this tree, installed beside the program, never
// looked for among the system's libraries), each loaded the first time a feature needs it so
// that the programs start without the libraries behind it. A module is looked for in the
// folder SetModuleFolder names, then beside the code asking (a module's own copy of the core
// finds its siblings), then beside the executable (a build's program folder), then in
// <prefix>/lib/leafwright next to <prefix>/bin (installed).

// For programs run from elsewhere than the program folder (tests, benchmarks, tools).
void SetModuleFolder(const std::filesystem::path& folder);

// The address of `symbol` in the module `name` ("leafwright_net" is leafwright_net.so), which
// is loaded once and kept for the life of the process. Safe from any thread. Throws
// LeafwrightError naming the module and the loader's reason when the module cannot be loaded
// or lacks the symbol.
void* ModuleSymbol(const std::string& name, const char* symbol);

} // namespace leafwright
