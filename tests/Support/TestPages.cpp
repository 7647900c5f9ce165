/*
 * Numbers each paragraph from 0; a count of zero or less gives an empty string.
 */
#include "tests/Support/TestPages.h"

std::string Paragraphs(const std::string& text, int count)
{
    std::string html;
    for (int i = 0; i < count; i++)
        html += "<p>" + text + " " + std::to_string(i) + "</p>";
    return html;
}
