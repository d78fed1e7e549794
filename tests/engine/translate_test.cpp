// Filling the numbered places of a translated text with byte strings.

#include <gtest/gtest.h>

#include "Translate.h"

using tovrane::Filled;

TEST(FilledTest, ReplacesEachPlaceOnceWithItsArgument) {
    const struct {
        std::string text;
        std::vector<std::string> arguments;
        std::string filled;
    } CASES[] = {
        {"进度：%1 (%2/%3)", {"clip.pmp", "1", "2"}, "进度：clip.pmp (1/2)"},
        {"File: %1 (%2/%3)", {"%2 %3.pmp", "1", "2"}, "File: %2 %3.pmp (1/2)"},  // never scanned again
        {"%2 before %1", {"a", "b"}, "b before a"},
        {"缺少 \"%1\"", {"/a\xff/b"}, "缺少 \"/a\xff/b\""},                     // bytes stay bytes
        {"%1%", {"x"}, "x%"},
        {"100% of %1, %4 kept", {"it"}, "100% of it, %4 kept"},                  // no argument: left as it is
    };
    for (const auto& c : CASES) EXPECT_EQ(Filled(c.text, c.arguments), c.filled) << c.text;
}
