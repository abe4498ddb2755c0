/*
 * Runs a table of messages through plat::IsAbortMessage, which has to weigh kind and key together:
 * F4 aborts as SysKeyDown but not as KeyDown or SysKeyUp, while CloseRequest aborts with key 0.
 */
#include "platform/KeyFilter.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyFilter, EscapeOfAnyKindAltF4AndTheCloseRequestAbort) {
    using K = plat::KeyMessageKind;
    struct Case {
        K kind;
        int key;
        bool aborts;
    } cases[] = {
        {K::KeyDown, plat::kVkEscape, true},    {K::Char, plat::kVkEscape, true},
        {K::KeyUp, plat::kVkEscape, true},      {K::SysKeyDown, plat::kVkF4, true},
        {K::KeyDown, plat::kVkF4, false},       {K::SysKeyUp, plat::kVkF4, false},
        {K::KeyDown, plat::kVkReturn, false},   {K::CloseRequest, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::IsAbortMessage({c.kind, c.key}), c.aborts) << static_cast<int>(c.kind) << " " << c.key;
}

}  // namespace
