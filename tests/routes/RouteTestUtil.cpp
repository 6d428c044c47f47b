/*
 * Turns a text description into a loaded navigation set for the route tests, and makes the two
 * checksums of an edited member file agree with its bytes again.
 */
#include "RouteTestUtil.h"

#include <cstdio>

#include "NavDbBuilder.h"
#include "platform/core/Archive.h"
#include "platform/core/MemFile.h"

bool MakeNavSet(const char* description, int group, const std::string& folder, CJeppesenDBSet& set,
                std::string& error)
{
    std::vector<char> text(16384);
    std::snprintf(text.data(), text.size(), description, group);
    return LoadDescribedNavDb(text.data(), folder, set, error);
}

void FixChecksums(std::vector<unsigned char>& file)
{
    constexpr std::size_t h = 16;
    if (file.size() < h + 16)
        return;
    const auto sum = [&](std::size_t from, std::size_t to) {
        std::uint32_t total = 0;
        for (std::size_t i = from; i < to && i < file.size(); ++i)
            total += file[i];
        return total;
    };
    // Negated byte sum: the stored value plus all the other bytes wraps to zero, so its own four
    // bytes are left out.
    const std::uint32_t data = 0u - (sum(h, h + 12) + sum(h + 16, file.size()));
    for (int i = 0; i < 4; ++i)
        file[h + 12 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(data >> (24 - 8 * i));
    // Bytes 2 to 15 adding up to 0x0123 give 0xFEDD, stored as FE DD.
    const std::uint32_t header = 0u - sum(2, h);
    file[0] = static_cast<unsigned char>(header >> 8);
    file[1] = static_cast<unsigned char>(header);
}
