#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "FuzzTargets.h"

// libFuzzer driver of one target (MDN_FUZZ_TARGET). The first argument that
// is no option names the corpus folder; a missing or empty one is filled
// with the target's seeds first.
namespace {
const CFuzzTarget* g_target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    g_target = FindFuzzTarget(MDN_FUZZ_TARGET);
    if (!g_target)
        return 1;
    namespace fs = std::filesystem;
    for (int i = 1; i < *argc; ++i) {
        const char* arg = (*argv)[i];
        if (arg[0] == '-')
            continue;
        std::error_code ec;
        fs::create_directories(arg, ec);
        if (fs::is_directory(arg, ec) && fs::is_empty(arg, ec)) {
            int n = 0;
            for (const auto& seed : FuzzSeeds(g_target->name)) {
                char name[32];
                std::snprintf(name, sizeof name, "/seed-%03d", n++);
                std::ofstream(std::string(arg) + name, std::ios::binary)
                    .write(reinterpret_cast<const char*>(seed.data()),
                           static_cast<std::streamsize>(seed.size()));
            }
        }
        break;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return g_target ? g_target->run(data, size) : 0;
}
