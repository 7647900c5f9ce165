#pragma once

// Deterministic HTML pages for the benchmarks: the same size and seed give
// the same bytes on every machine.

#include <cstddef>
#include <cstdint>
#include <string>

// A text page of at least size bytes: headings, paragraphs, lists, rules,
// links, bold and italic runs, font changes and a few entities, all
// properly closed.
std::string GenerateTextPage(size_t size, uint32_t seed = 1);

// Tag soup of at least size bytes: unclosed paragraphs, list items and
// fonts, misnested and stray closing tags, unknown tags, entities known and
// unknown, comments and unquoted attributes.
std::string GenerateTagSoup(size_t size, uint32_t seed = 2);

// One table of 8 columns and the given number of rows: a few words per
// cell, links and bold now and then, every tenth row a cell spanning two
// columns and every 25th row a first cell spanning two rows.
std::string GenerateTablePage(int rows, uint32_t seed = 3);

// Tables and lists nested depth deep: each level is a bordered table whose
// cell holds a line of text and a list item holding the next level.
std::string GenerateNestedPage(int depth);

// A sheet of 200 rules of the kinds documentation pages carry: element
// defaults, classes, descendant and child chains, :hover, attributes,
// pseudo-elements, @media blocks, custom properties.
std::string GenerateRealisticSheet();
