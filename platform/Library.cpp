/*
 * Serves LoadLibrary, GetProcAddress and FreeLibrary for two kinds of module: built-in libraries
 * registered by name with a table of procedures, and shared objects opened through dlopen.
 * LoadLibrary looks in the built-in table first, by lower-cased name, so a registered name is
 * never looked up as a file. A handle with the low bit set is a position in that table; any other
 * nonzero handle goes straight to dlsym or dlclose. One mutex guards the table and the last load
 * error.
 */
#include "platform/Library.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

namespace win {

namespace {

// Lower-cases byte by byte through std::tolower, so "FTP.DLL" and "ftp.dll" name one built-in.
std::string Folded(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// Built-in libraries keep their place in the list for the life of the process, so a
// handle is its position: numbered from 1 with the low bit set, so that it can never
// equal a dlopen handle, which is pointer-aligned.
struct Builtin {
    std::string foldedName;
    ProcTable procedures;
    int loads = 0;
};

struct LibraryTable {
    std::mutex mutex;
    std::vector<Builtin> builtins;
    std::string lastError;

    static LibraryTable& Instance() {
        static LibraryTable& table = *new LibraryTable;  // outlives the workers at exit
        return table;
    }

    Builtin* Find(const std::string& folded) {
        for (Builtin& b : builtins)
            if (b.foldedName == folded) return &b;
        return nullptr;
    }

    Builtin* FromHandle(HMODULE module) {
        // Handle 3 gives index 0, handle 5 index 1; handle 1 wraps to a huge index that the size
        // check rejects.
        std::size_t index = (module >> 1) - 1;
        return index < builtins.size() ? &builtins[index] : nullptr;
    }

    HMODULE HandleOf(const Builtin* b) const {
        // Index 0 gives (1 << 1) | 1 = 3, index 1 gives 5.
        return (static_cast<HMODULE>(b - builtins.data() + 1) << 1) | 1;
    }
};

}  // namespace

void RegisterBuiltinLibrary(const std::string& name, const ProcTable& procedures) {
    LibraryTable& table = LibraryTable::Instance();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::string folded = Folded(name);
    // Registering a name again replaces its procedures but keeps its place and load count, so
    // handles already given out stay valid.
    if (Builtin* existing = table.Find(folded)) {
        existing->procedures = procedures;
        return;
    }
    table.builtins.push_back(Builtin{folded, procedures, 0});
}

HMODULE LoadLibrary(const std::string& fileName) {
    LibraryTable& table = LibraryTable::Instance();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (Builtin* builtin = table.Find(Folded(fileName))) {
        // Each load must be balanced by one FreeLibrary; the count unloads nothing, it only
        // decides whether GetProcAddress answers.
        ++builtin->loads;
        return table.HandleOf(builtin);
    }
    // RTLD_NOW resolves every symbol at load, so a missing one fails here; RTLD_LOCAL keeps the
    // object's symbols out of later lookups.
    void* module = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = dlerror();
        // Only a failed dlopen sets lastError; a later successful load leaves the old text in
        // place.
        table.lastError = reason ? reason : "cannot load " + fileName;
        return 0;
    }
    return reinterpret_cast<HMODULE>(module);
}

bool FreeLibrary(HMODULE module) {
    if (module == 0) return false;
    LibraryTable& table = LibraryTable::Instance();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (module & 1) {
        Builtin* builtin = table.FromHandle(module);
        // More frees than loads give false and leave the count at zero.
        if (!builtin || builtin->loads == 0) return false;
        --builtin->loads;
        return true;
    }
    return dlclose(reinterpret_cast<void*>(module)) == 0;
}

FARPROC GetProcAddress(HMODULE module, const std::string& procName) {
    if (module == 0) return nullptr;
    LibraryTable& table = LibraryTable::Instance();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (module & 1) {
        Builtin* builtin = table.FromHandle(module);
        // A built-in freed as often as it was loaded answers nothing, even to a handle that still
        // addresses it.
        if (!builtin || builtin->loads == 0) return nullptr;
        auto it = builtin->procedures.find(procName);
        return it == builtin->procedures.end() ? nullptr : it->second;
    }
    void* symbol = dlsym(reinterpret_cast<void*>(module), procName.c_str());
    return reinterpret_cast<FARPROC>(symbol);
}

std::string GetLastLibraryError() {
    LibraryTable& table = LibraryTable::Instance();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.lastError;
}

}  // namespace win
