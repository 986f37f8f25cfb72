// Run by wine_process_tests: prints its arguments, one a line, as the C runtime parsed them; "--exit N"
// ends with that code and "--sleep MS" waits first.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    int code = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--exit") == 0 && i + 1 < argc)
            code = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--sleep") == 0 && i + 1 < argc)
            Sleep(static_cast<DWORD>(std::atoi(argv[i + 1])));
        std::printf("%s\n", argv[i]);
    }
    return code;
}
