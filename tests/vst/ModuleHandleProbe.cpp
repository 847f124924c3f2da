// SPDX-License-Identifier: ISC
// module_handle_probe DLL IMAGEBASE SYMBOL: loads the DLL and checks that its
// hInstance variable (at address SYMBOL when the DLL sits at IMAGEBASE, both
// as nm and objdump print them) holds the handle LoadLibrary returned, i.e.
// that DllMain stored the module's own handle. Windows only.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: module_handle_probe DLL IMAGEBASE SYMBOL\n");
        return 2;
    }
    const unsigned long long imageBase = std::strtoull(argv[2], nullptr, 16);
    const unsigned long long symbol = std::strtoull(argv[3], nullptr, 16);
    HMODULE module = LoadLibraryA(argv[1]);
    if (!module) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    void* stored = *reinterpret_cast<void**>(reinterpret_cast<char*>(module) + (symbol - imageBase));
    std::printf("LoadLibrary gave %p, hInstance holds %p\n", static_cast<void*>(module), stored);
    return stored == static_cast<void*>(module) ? 0 : 1;
}
