/*
 * Writes an element tree as text, walking it with an explicit stack instead of recursion, so deep
 * nesting does not use up the call stack.
 */
#include "Engine/Layout/DocDump.h"

#include "Engine/Layout/DocElem.h"
#include "Engine/Layout/StrDocElem.h"

#include <cstdio>
#include <utility>
#include <vector>

std::string DumpElements(const DocElem* root, DumpBoxes boxes)
{
    std::string out;
    if (root == nullptr)
        return out;
    // Makes the root number 1: with a root id of 1025, base is 1024 and id 1030 prints as 6.
    int base = root->id - 1;
    auto rel = [base](const DocElem* e) { return e != nullptr ? e->id - base : 0; };
    std::vector<std::pair<const DocElem*, int>> stack;
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
        auto [e, depth] = stack.back();
        stack.pop_back();
        out.append(static_cast<size_t>(2 * depth), ' ');
        char line[256];
        std::snprintf(line, sizeof line, "%d %s", rel(e), e->toString());
        out += line;
        if (e->Parent() != nullptr) {
            std::snprintf(line, sizeof line, " ^%d", rel(e->Parent()));
            out += line;
        }
        if (boxes == DumpBoxes::kYes) {
            std::snprintf(line, sizeof line, " x=%d y=%d w=%d h=%d", e->x, e->y, e->w, e->h);
            out += line;
        }
        // Text is appended straight to the result, so the size of line does not cut it short.
        if (const StrDocElem* s = dynamic_cast<const StrDocElem*>(e)) {
            out += " '";
            out += s->text != nullptr ? s->text : "";
            out += "'";
        }
        out += '\n';
        // Pushed before the child, so the child pops first and its whole subtree prints before
        // this sibling.
        if (e->next != nullptr)
            stack.emplace_back(e->next, depth);
        if (e->firstChild != nullptr)
            stack.emplace_back(e->firstChild, depth + 1);
    }
    return out;
}
