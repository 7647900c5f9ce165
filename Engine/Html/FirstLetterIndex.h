#pragma once

// Groups the entries of a static name table by the upper-cased first letter
// of their names, each group in table order, so a lookup compares only the
// few names that start like the one asked for while the first match in
// table order still wins. Tables hold at most 255 entries.

#include <cctype>

template <int Count>
struct FirstLetterIndex {
    static_assert(Count <= 255, "indices are stored in bytes");

    // nameOf(i) is the name of entry i.
    template <typename NameOf>
    explicit FirstLetterIndex(NameOf nameOf)
    {
        int counts[256] = {};
        for (int i = 0; i < Count; i++)
            counts[Letter(nameOf(i))]++;
        int pos = 0;
        for (int c = 0; c < 256; c++) {
            start[c] = static_cast<unsigned char>(pos);
            pos += counts[c];
        }
        start[256] = static_cast<unsigned char>(pos);
        int fill[256];
        for (int c = 0; c < 256; c++)
            fill[c] = start[c];
        for (int i = 0; i < Count; i++)
            order[fill[Letter(nameOf(i))]++] = static_cast<unsigned char>(i);
    }

    static int Letter(const char* name)
    {
        return static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(name[0])));
    }

    // The entries of the group of name's first letter are
    // order[start[c]] .. order[start[c + 1] - 1].
    unsigned char start[257] = {};
    unsigned char order[Count] = {};
};
