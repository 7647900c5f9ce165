/*
 * Several threads parse the same markup, each into a document of its own, and collect the ids by
 * walking back from the last element added; the ids are then pooled to look for repeats.
 */
#include "Engine/Layout/DocElem.h"
#include "Engine/Reader/DocFormater.h"
#include "tests/Engine/Html/HtmlTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

// Windows build documents at the same time: element ids stay unique
// across them (styles are owned by id).
TEST(ElementIdThreadTest, DocumentsBuiltConcurrentlyGetDistinctIds)
{
    std::string html;
    for (int i = 0; i < 2000; i++)
        html += "w <b>b</b> ";
    constexpr int kThreads = 4;
    std::vector<std::vector<int>> ids(kThreads);
    std::vector<std::thread> threads;
    testing::internal::CaptureStdout();
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&html, &ids, t] {
            DocFormater f;
            ParseString(f, html);
            for (DocElem* e = f.LastAdded(); e != nullptr; e = e->sourcePrev)
                ids[t].push_back(e->id);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    testing::internal::GetCapturedStdout();
    std::set<int> all;
    size_t total = 0;
    for (const auto& list : ids) {
        total += list.size();
        all.insert(list.begin(), list.end());
    }
    // Four elements for each of the 2000 repeats make 8000 a document, 32000 in all.
    EXPECT_EQ(total, size_t(kThreads) * 8000);
    // The set holds each id once, so one repeated id would make it smaller than the total.
    EXPECT_EQ(all.size(), total);
}
