#include "platform/Cp949.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(Trace, EscapesTextFields) {
    EXPECT_EQ(plat::trace::Escape("a\nb\tc\\d"), "a\\nb\\tc\\\\d");
}

TEST(MessageBox, HeadlessBoxesAreTracedAndAnsweredFromTheScript) {
    char tmpl[] = "/tmp/pdtrace.XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string path = dir + "/trace.txt";
    setenv("PDROME_HEADLESS", "1", 1);
    setenv("PDROME_TRACE", path.c_str(), 1);
    setenv("PDROME_ANSWERS", "no,cancel", 1);
    plat::env::Reload();
    plat::ClearRecordedBoxes();

    EXPECT_EQ(plat::ShowMessageBox(plat::BoxKind::Ok, "Plinkerdrome", "plain"), plat::BoxAnswer::Ok);
    EXPECT_EQ(plat::ShowMessageBox(plat::BoxKind::YesNo, "Plinkerdrome", plat::KR("두 줄\\n텍스트"), true),
              plat::BoxAnswer::No);
    EXPECT_EQ(plat::ShowMessageBox(plat::BoxKind::OkCancel, "c", "t"), plat::BoxAnswer::Cancel);
    // The list is used up: the default answers.
    EXPECT_EQ(plat::ShowMessageBox(plat::BoxKind::YesNo, "c", "t"), plat::BoxAnswer::Yes);
    EXPECT_EQ(plat::ShowMessageBox(plat::BoxKind::OkCancel, "c", "line\nnext"), plat::BoxAnswer::Ok);
    plat::trace::Page(2);
    plat::trace::Exit(0);

    auto boxes = plat::RecordedBoxes();
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_TRUE(boxes[1].owned);
    EXPECT_EQ(boxes[1].text, plat::KR("두 줄\\n텍스트"));

    plat::trace::Close();
    std::string trace;
    ASSERT_TRUE(plat::ReadWholeFile(path, trace));
    EXPECT_EQ(trace,
              "box\tok\tPlinkerdrome\tplain\n"
              "box\tyesno\tPlinkerdrome\t두 줄\\\\n텍스트\n"
              "box\tokcancel\tc\tt\n"
              "box\tyesno\tc\tt\n"
              "box\tokcancel\tc\tline\\nnext\n"
              "page\t2\n"
              "exit\t0\n");
    unsetenv("PDROME_TRACE");
    unsetenv("PDROME_ANSWERS");
    plat::env::Reload();
}

}  // namespace
