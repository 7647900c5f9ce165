// Writes a generated benchmark page to standard output:
//   page_generator text|soup <bytes> [seed]
#include "bench/PageGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "text") != 0 && std::strcmp(argv[1], "soup") != 0)) {
        std::fprintf(stderr, "usage: page_generator text|soup <bytes> [seed]\n");
        return 2;
    }
    size_t size = std::strtoul(argv[2], nullptr, 10);
    uint32_t seed = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 0;
    std::string page = std::strcmp(argv[1], "text") == 0 ? GenerateTextPage(size, seed ? seed : 1)
                                                        : GenerateTagSoup(size, seed ? seed : 2);
    std::fwrite(page.data(), 1, page.size(), stdout);
    return 0;
}
