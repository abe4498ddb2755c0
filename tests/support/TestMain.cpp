// The unit programs' main, in place of GoogleTest's own: there a case that
// skips counts as passed and its shard exits 0, so a path that did not run
// went unseen. Here a run whose cases passed but for some that skipped
// exits with CTest's skip code, each skipped case named with its reason on
// a line that starts with "SKIP", as the end-to-end scripts say why they
// skip (scripts/test lists those lines, and in CI fails on them). A failure
// wins over any skip.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kSkipCode = 77;  // SKIP_RETURN_CODE of the unit shards (tests/CMakeLists.txt)

// What a result's skip said, on one line; empty when it said nothing.
std::string SkipReason(const testing::TestResult& result) {
    for (int i = 0; i < result.total_part_count(); ++i) {
        const testing::TestPartResult& part = result.GetTestPartResult(i);
        if (!part.skipped()) continue;
        std::string said = part.message();
        for (char& c : said)
            if (c == '\n') c = ' ';
        const std::size_t from = said.find_first_not_of(' ');
        return from == std::string::npos ? std::string() : said.substr(from);
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    if (RUN_ALL_TESTS() != 0) return 1;
    // A skip in a suite's SetUpTestSuite or in an environment's SetUp is
    // kept in the suite's or the program's own result, not on the cases:
    // GoogleTest 1.12 still runs the suite's cases, over a set-up left
    // undone, and after the environment's runs no case, marking none
    // skipped. Those cases count as skipped here.
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    const std::string program = SkipReason(unit.ad_hoc_test_result());
    const bool programSkipped = unit.ad_hoc_test_result().Skipped();
    int skipped = 0;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        const bool suiteSkipped = programSkipped || suite.ad_hoc_test_result().Skipped();
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            if (!info.should_run() || !(suiteSkipped || info.result()->Skipped())) continue;
            std::string why = SkipReason(*info.result());
            if (why.empty()) why = SkipReason(suite.ad_hoc_test_result());
            if (why.empty()) why = program;
            std::printf("SKIP %s.%s: %s\n", suite.name(), info.name(), why.empty() ? "(no reason given)" : why.c_str());
            ++skipped;
        }
    }
    std::fflush(stdout);
    return skipped ? kSkipCode : 0;
}
