/*
 * Tests the trace's text format, the message boxes that a headless run answers by itself, and the
 * picture drawn for a box. The headless tests set environment variables, call Reload and clear the
 * recorded boxes first, because both carry over between tests in one process. A box shown this way
 * returns its answer, enters the record and, when a trace is set, writes a line there. The picture
 * tests build a SystemBoxPicture from a kind and a text and check its rectangles, answers and
 * pixels without showing anything.
 */
#include "platform/Canvas.h"
#include "platform/Cp949.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/SystemBoxPicture.h"
#include "platform/Text.h"
#include "platform/Trace.h"
#include "tests/fixtures/FileWrite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A trace record is one line of fields parted by tabs, so line feeds and tabs inside a field are
// written as escapes. The backslash is doubled to keep a real one apart from those escapes.
TEST(Trace, EscapesTextFields) {
    EXPECT_EQ(plat::trace::Escape("a\nb\tc\\d"), "a\\nb\\tc\\\\d");
}

TEST(MessageBox, HeadlessBoxesAreTracedAndAnsweredFromTheScript) {
    fixtures::ScratchDir scratch("pdtrace");
    const std::string& dir = scratch.path();
    std::string path = dir + "/trace.txt";
    setenv("PDROME_HEADLESS", "1", 1);
    setenv("PDROME_TRACE", path.c_str(), 1);
    setenv("PDROME_ANSWERS", "no,cancel", 1);
    plat::env::Reload();
    plat::ClearRecordedBoxes();

    // A box with a single button takes nothing from the script, so "no" is still the first answer
    // when the next box asks.
    EXPECT_EQ(plat::ShowMessageBox(plat::BoxKind::Ok, "Plinkerdrome", "plain"), plat::BoxAnswer::Ok);
    // The text holds a backslash and the letter n, not a line feed, so the trace shows two
    // backslashes. The fifth box has a real line feed, which is traced with one.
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
    // The last argument of the second call, true, comes back as owned.
    EXPECT_TRUE(boxes[1].owned);
    EXPECT_EQ(boxes[1].text, plat::KR("두 줄\\n텍스트"));

    // Closed before reading, so that the whole trace is in the file.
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

TEST(MessageBox, AFailureBoxAlsoGoesToStandardErrorAndAPlainOneDoesNot) {
    setenv("PDROME_HEADLESS", "1", 1);
    plat::env::Reload();
    plat::ClearRecordedBoxes();
    testing::internal::CaptureStderr();
    plat::ShowMessageBox(plat::BoxKind::Ok, "Plinkerdrome", "a plain box");
    plat::ShowFailureBox("Plinkerdrome", plat::KR("서버 설정이 없습니다."));
    // WriteFailure goes to standard error alone, so the record below holds two boxes, not three.
    plat::WriteFailure("", "no caption");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Plinkerdrome: 서버 설정이 없습니다.\nno caption\n");
    auto boxes = plat::RecordedBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].kind, plat::BoxKind::Ok);
    EXPECT_EQ(boxes[1].text, plat::KR("서버 설정이 없습니다."));
}

// A program showing boxes for hours keeps only the newest records.
TEST(MessageBox, TheRecordKeepsTheNewestBoxes) {
    setenv("PDROME_HEADLESS", "1", 1);
    plat::env::Reload();
    plat::ClearRecordedBoxes();
    // Fills the record three times over and stops partway through a fourth, so the oldest box kept
    // does not fall on a round multiple of the limit.
    const std::size_t shown = plat::kRecordedBoxes * 3 + 7;
    for (std::size_t i = 0; i < shown; ++i) plat::ShowMessageBox(plat::BoxKind::Ok, "c", std::to_string(i));
    const auto boxes = plat::RecordedBoxes();
    ASSERT_EQ(boxes.size(), plat::kRecordedBoxes);
    // With k records kept out of 3k + 7 shown, the oldest left is number 2k + 7 and the newest 3k
    // + 6.
    EXPECT_EQ(boxes.front().text, std::to_string(shown - plat::kRecordedBoxes));
    EXPECT_EQ(boxes.back().text, std::to_string(shown - 1));
    plat::ClearRecordedBoxes();
    EXPECT_TRUE(plat::RecordedBoxes().empty());
}

// The picture of a box: what the SDL box shows and the shots save.
TEST(SystemBoxPicture, EachKindHasItsButtonsAndAnswers) {
    using plat::BoxAnswer;
    using plat::SystemBoxPicture;
    // Escape gives the answer of the kind's last button, which for a plain box is Ok.
    struct Case {
        plat::BoxKind kind;
        std::vector<BoxAnswer> buttons;
        BoxAnswer escape;
    } cases[] = {
        {plat::BoxKind::Ok, {BoxAnswer::Ok}, BoxAnswer::Ok},
        {plat::BoxKind::OkCancel, {BoxAnswer::Ok, BoxAnswer::Cancel}, BoxAnswer::Cancel},
        {plat::BoxKind::YesNo, {BoxAnswer::Yes, BoxAnswer::No}, BoxAnswer::No},
    };
    for (const Case& c : cases) {
        SystemBoxPicture box(c.kind, "text");
        const plat::Size size = box.GetSize();
        ASSERT_EQ(box.ButtonCount(), static_cast<int>(c.buttons.size()));
        EXPECT_EQ(box.EscapeAnswer(), c.escape);
        EXPECT_GE(size.cx, SystemBoxPicture::kMinWidth);
        // The gap left of the first button is compared with the gap right of the last. They may
        // differ by one pixel, since an odd remainder cannot be halved.
        const plat::Rect first = box.ButtonRect(0), last = box.ButtonRect(box.ButtonCount() - 1);
        // Centred, at the bottom, in the order the kind gives.
        EXPECT_LE(std::abs(first.left - (size.cx - last.right)), 1);
        EXPECT_EQ(last.bottom, size.cy - SystemBoxPicture::kMargin);
        for (int i = 0; i < box.ButtonCount(); ++i) {
            EXPECT_EQ(box.ButtonAnswer(i), c.buttons[static_cast<std::size_t>(i)]);
            const plat::Rect r = box.ButtonRect(i);
            EXPECT_EQ(box.ButtonAt({r.left, r.top}), i);
            // Right and bottom lie just outside a rectangle, so the last pixel that belongs to the
            // button is one less in each direction.
            EXPECT_EQ(box.ButtonAt({r.right - 1, r.bottom - 1}), i);
            EXPECT_GE(r.top, box.TextRect().bottom);
        }
        EXPECT_EQ(box.ButtonAt({0, 0}), -1);
        // One pixel left of the first button already misses, which is answered with -1.
        EXPECT_EQ(box.ButtonAt({first.left - 1, first.top}), -1);
    }
}

TEST(SystemBoxPicture, KoreanTextIsDrawnByTheTextLayerAndWrapsInTheBox) {
    plat::FontPtr font = plat::CreateFont("", plat::SystemBoxPicture::kFontHeight);
    if (!font) GTEST_SKIP() << "no font installed";
    const std::string& text = plat::KR("이미 접속 중입니다. 여기서 다시 접속하시겠습니까?");
    plat::SystemBoxPicture box(plat::BoxKind::YesNo, text);
    plat::Surface picture;
    box.Draw(picture);
    ASSERT_EQ(picture.Width(), box.GetSize().cx);

    // The same text drawn by the text layer on the box's ground, at the
    // same place: the text's pixels are those glyphs, whatever fonts the
    // window system has.
    plat::Surface expected;
    // The same size and format as the picture, so that equal colours give equal pixel values in
    // the comparison.
    expected.Create(picture.Width(), picture.Height(), picture.Format());
    plat::Canvas dc(&expected);
    const plat::Rect t = box.TextRect();
    // The ground colour is read from the corner of the picture's own text area, so the test does
    // not depend on which colour the box uses.
    dc.FillRect(t, picture.GetPixel(t.left, t.top));
    dc.SelectFont(font);
    dc.SetBkMode(plat::BkMode::Transparent);
    plat::Rect r = t;
    // Both flags affect the result: word break sets where the lines end, and without the prefix
    // flag an ampersand would be taken as a mark for underlining.
    dc.DrawText(text, r, plat::kTextWordBreak | plat::kTextNoPrefix);
    int ink = 0;
    for (int y = t.top; y < t.bottom; ++y)
        for (int x = t.left; x < t.right; ++x) {
            ASSERT_EQ(picture.GetPixel(x, y), expected.GetPixel(x, y)) << x << "," << y;
            ink += picture.GetPixel(x, y) != picture.GetPixel(t.left, t.top);
        }
    // Two blank areas would also match pixel for pixel, so some text must really have been drawn.
    EXPECT_GT(ink, 100);

    // A long text wraps at the widest line and grows the box downwards;
    // a line feed starts a line of its own.
    std::string longText;
    for (int i = 0; i < 30; ++i) longText += plat::KR("가나다라 ");
    plat::SystemBoxPicture tall(plat::BoxKind::Ok, longText);
    EXPECT_LE(tall.TextRect().Width(), plat::SystemBoxPicture::kMaxTextWidth);
    // Thirty groups cannot fit the widest line, so the text has to take at least three lines.
    EXPECT_GE(tall.TextRect().Height(), 3 * font->Height());
    plat::SystemBoxPicture two(plat::BoxKind::Ok, "one\ntwo");
    EXPECT_EQ(two.TextRect().Height(), 2 * font->Height());
}

}  // namespace
