/*
 * Loads the program's shared modules by name on first use and hands out addresses of their
 * symbols. Folders builds the ordered search list without blanks or repeats, Load opens <name>.so
 * from the first folder holding it, and ModuleSymbol keeps each handle in a map. One mutex guards
 * both the chosen folder and the map, so SetModuleFolder and ModuleSymbol can be called from any
 * thread.
 */
#include "base/PrivateModule.h"

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "base/AppFolder.h"
#include "base/LeafwrightError.h"

namespace leafwright {

namespace {

    std::mutex& ModulesLock()
    {
        static std::mutex lock;
        return lock;
    }

    // Set before the first load, read under the lock.
    std::filesystem::path& ChosenFolder()
    {
        static std::filesystem::path folder;
        return folder;
    }

    // For a module's own copy of the core (which may reach a module again): the folder the
    // module was loaded from. Empty in a program.
    std::filesystem::path ModuleFolder()
    {
        Dl_info info {};
        // dladdr on a function of this code finds the file it was loaded from; a relative name or
        // one not ending in .so gives an empty folder, which add skips.
        if (::dladdr(reinterpret_cast<const void*>(&ModuleSymbol), &info) == 0 || !info.dli_fname)
            return {};
        const std::filesystem::path file = info.dli_fname;
        return file.is_absolute() && file.extension() == ".so" ? file.parent_path() : std::filesystem::path();
    }

    std::vector<std::filesystem::path> Folders()
    {
        std::vector<std::filesystem::path> folders;
        const auto add = [&folders](const std::filesystem::path& folder) {
            if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
        };
        add(ChosenFolder());
        add(ModuleFolder());
        const std::filesystem::path program = ExecutableFolder();
        add(program);
        // e.g. a program in /usr/bin gives /usr/lib/leafwright once lexically_normal removes the
        // "..".
        add((program / ".." / "lib" / "leafwright").lexically_normal());
        return folders;
    }

    // The first copy of the module found, loaded; throws when none is found or loads.
    void* Load(const std::string& name)
    {
        const std::string file = name + ".so";
        std::string looked;
        for (const std::filesystem::path& folder : Folders()) {
            const std::filesystem::path path = folder / file;
            std::error_code ec;
            // Folders without the file are collected for the "missing" message, while a file that
            // exists but fails to load throws at once and no later folder is tried.
            if (!std::filesystem::is_regular_file(path, ec)) {
                looked += (looked.empty() ? "" : ", ") + folder.string();
                continue;
            }
            // RTLD_NOW resolves every symbol at load, so a module with unresolved symbols fails
            // here and not at a later call.
            if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
                return module;
            const char* reason = ::dlerror();
            throw LeafwrightError("The program's module " + path.string()
                + " could not be loaded: " + (reason ? reason : "unknown reason"));
        }
        throw LeafwrightError("The program's module " + file + " is missing (looked in " + looked + ")");
    }

} // namespace

void SetModuleFolder(const std::filesystem::path& folder)
{
    const std::lock_guard<std::mutex> guard(ModulesLock());
    ChosenFolder() = folder;
}

void* ModuleSymbol(const std::string& name, const char* symbol)
{
    const std::lock_guard<std::mutex> guard(ModulesLock());
    static std::map<std::string, void*> loaded;
    // operator[] inserts a null entry for a new name; if Load throws the entry stays null, so the
    // next call tries loading again.
    void*& module = loaded[name];
    if (!module)
        module = Load(name);
    if (void* address = ::dlsym(module, symbol))
        return address;
    throw LeafwrightError("The program's module " + name + ".so has no " + symbol
        + ": it belongs to another version of the program");
}

} // namespace leafwright
