// Writes a generated benchmark page to standard output:
//   page_generator text|soup <bytes> [seed]
//   page_generator table <rows> [seed]
//   page_generator nested <depth>
#include "bench/PageGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    // With fewer than two arguments the kind is empty, matches no name and leads to the usage
    // text, so argv[2] is read only when it exists.
    const char* kind = argc >= 3 ? argv[1] : "";
    bool known = std::strcmp(kind, "text") == 0 || std::strcmp(kind, "soup") == 0 || std::strcmp(kind, "table") == 0
        || std::strcmp(kind, "nested") == 0;
    if (!known) {
        std::fprintf(stderr, "usage: page_generator text|soup <bytes> [seed]\n"
                             "       page_generator table <rows> [seed]\n"
                             "       page_generator nested <depth>\n");
        return 2;
    }
    // Bytes, rows or depth, depending on the kind. Text that does not start with a number gives 0.
    size_t size = std::strtoul(argv[2], nullptr, 10);
    // Zero stands for no seed, so an explicit 0 also selects the kind's default of 1, 2 or 3. The
    // nested page ignores it.
    uint32_t seed = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 0;
    std::string page;
    if (std::strcmp(kind, "text") == 0)
        page = GenerateTextPage(size, seed ? seed : 1);
    else if (std::strcmp(kind, "soup") == 0)
        page = GenerateTagSoup(size, seed ? seed : 2);
    else if (std::strcmp(kind, "table") == 0)
        page = GenerateTablePage(static_cast<int>(size), seed ? seed : 3);
    else
        page = GenerateNestedPage(static_cast<int>(size));
    std::fwrite(page.data(), 1, page.size(), stdout);
    return 0;
}
