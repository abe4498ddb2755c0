/*
 * Builds a dialog from a constant table of controls and fills it with sample content. The control
 * ids tie the parts together: the table creates a control under an id, DoDataExchange attaches the
 * matching member to it, and OnInitDialog then sets its text, font and colours. Painting is spread
 * out: the dialog draws its background and caption and supplies colours for the edits, the combo,
 * the check box and the radio button, while the button, the list rows and the list's header draw
 * themselves through owner draw and custom draw. Commands and header clicks are recorded in
 * vectors that a test can read.
 */
#pragma once
// A test dialog with every control of the window layer in the interface's
// colours, with Korean text: used by the headless paint tests and by the
// SDL picture under Xvfb.
#include "platform/Cp949.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Paint.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/ToolTip.h"

namespace uidemo {

using namespace plat;
using namespace plat::ui;

// Colours are written 0xRRGGBB, with red in the high byte. A Win32 COLORREF has red in the low
// byte, so such a value cannot be pasted in unchanged.
inline constexpr u32 kTeal = 0x00657A;       // RGB(0, 101, 122)
inline constexpr u32 kLight = 0xD6D7D6;      // RGB(214, 215, 214)
inline constexpr u32 kRadioBack = 0x1892A5;  // RGB(24, 146, 165)
inline constexpr u32 kRowHigh = 0x1C9EAD;    // RGB(28, 158, 173)
inline constexpr u32 kBorder = 0x0C7883;     // RGB(12, 120, 131)

// kOk is IDOK on purpose: OnCommand passes that id on to Dialog. Each id appears once in the table
// below and once in DoDataExchange, and the two must agree.
enum : int { kOk = IDOK, kCheck = 1055, kRadio = 1040, kEdit = 1004, kPassword = 1005, kChat = 1006, kList = 1016,
             kCombo = 1113 };

inline const ControlRow kDemoControls[] = {
    {kOk, ControlKind::OwnerDrawButton, Rect::FromSize(20, 20, 120, 40), StyleTabStop},
    {kCheck, ControlKind::CheckBox, Rect::FromSize(160, 24, 120, 15), StyleTabStop},
    {kRadio, ControlKind::RadioButton, Rect::FromSize(160, 44, 120, 15), StyleTabStop},
    {kEdit, ControlKind::Edit, Rect::FromSize(20, 80, 200, 16), StyleTabStop},
    {kPassword, ControlKind::Edit, Rect::FromSize(20, 104, 200, 16), StyleTabStop | StylePassword},
    {kChat, ControlKind::RichEdit, Rect::FromSize(20, 130, 260, 90), StyleReadOnly | StyleVScroll | StyleMultiLine},
    {kList, ControlKind::ListView, Rect::FromSize(300, 20, 320, 200), StyleTabStop | StyleOwnerDraw},
    {kCombo, ControlKind::ComboBox, Rect::FromSize(300, 240, 120, 20), StyleTabStop},
};
inline const DialogTemplate kDemoTemplate{true, {640, 480}, 0, kDemoControls, kUnitsSansSerif8, true, false};

// The owner-drawn button: the face drawn by its owner.
struct DemoButton : Button {
    // The owner draws the whole face, so the pressed look has to come from here as well:
    // ODS_SELECTED is set while the button is held down and picks the darker fill.
    void DrawItem(DrawItemInfo& info) override {
        PaintDC& dc = *info.dc;
        bool pressed = (info.state & ODS_SELECTED) != 0;
        dc.FillRect(info.rcItem, pressed ? kBorder : kRowHigh);
        dc.FrameRect(info.rcItem, 0xFFFFFF);
        // The frame fonts may not be set; the control's own font is then used.
        dc.SelectFont(GetFrameFonts().title ? GetFrameFonts().title : GetFont());
        DrawShadowText(dc, KR("확인"), info.rcItem, kTextCenter | kTextVCenter | kTextSingleLine, 0xFFFFFF);
    }
};

// The header the interface's lists use: teal faces drawn by custom draw.
struct DemoHeader {
    // Follows the custom draw protocol: the answer to the first stage asks for a call per item,
    // and the answer to the item stage says the item is finished. Without CDRF_NOTIFYITEMDRAW the
    // item stage would not be asked for, and the captions would be left to the default drawing.
    static intptr_t Draw(CustomDraw& cd, Header& h) {
        if (cd.stage == CDDS_PREPAINT || cd.stage == CDDS_PREERASE) {
            // Paints the full header width, so the part to the right of the last column gets the
            // same face.
            cd.dc->Rectangle(cd.rc, kBorder, kRowHigh);
            return CDRF_NOTIFYITEMDRAW;
        }
        if (cd.stage == CDDS_ITEMPREPAINT) {
            cd.dc->Rectangle(cd.rc, kBorder, kRowHigh);
            const HeaderItem* item = h.GetItem(cd.item);
            cd.dc->SelectFont(h.GetFont());
            cd.dc->SetBkMode(BkMode::Transparent);
            cd.dc->SetTextColor(0xFFFFFF);
            Rect t{cd.rc.left + 4, cd.rc.top, cd.rc.right - 4, cd.rc.bottom};
            // The item may be null; an empty caption is drawn then.
            cd.dc->DrawText(item ? item->text : std::string(), t, kTextLeft | kTextVCenter | kTextSingleLine);
            // Keeps the default drawing from going over the face and caption just painted.
            return CDRF_SKIPDEFAULT;
        }
        return CDRF_DODEFAULT;
    }
};

struct DemoList : ListView {
    // Borrowed, not owned: the dialog points it at its own image list, which must last as long as
    // the list paints. While it is null, rows are drawn without icons.
    const ImageList* icons = nullptr;
    std::vector<int> sortClicks;
    bool OnNotifyReflect(NotifyInfo&, intptr_t&) override { return false; }
    intptr_t OnNotify(NotifyInfo& n) override {
        // The code is tested before the cast because detail is a CustomDraw only for this
        // notification.
        if (n.from == &GetHeaderCtrl() && n.code == Notify::CustomDraw)
            return DemoHeader::Draw(*static_cast<CustomDraw*>(n.detail), GetHeaderCtrl());
        if (n.from == &GetHeaderCtrl() && n.code == Notify::HeaderItemClick) {
            sortClicks.push_back(n.item);
            // The click ends here; passed to ListView::OnNotify it would go on as a column click.
            return 0;
        }
        return ListView::OnNotify(n);
    }
    void DrawItem(DrawItemInfo& info) override {
        PaintDC& dc = *info.dc;
        bool high = (info.state & ODS_SELECTED) != 0;
        Rect label;
        // The rectangles come from the list's own layout, so what is drawn stays in line with what
        // a click hits.
        GetItemRect(info.itemId, label, ItemRect::Label);
        Rect bounds = info.rcItem;
        if (high) {
            dc.FillRect(bounds, kTeal);
            // The highlight starts at the label, so in a selected row the icon stands on the teal
            // laid down first.
            dc.FillRect({label.left, bounds.top, bounds.right, bounds.bottom}, kRowHigh);
        } else {
            dc.FillRect(bounds, kTeal);
        }
        Rect icon;
        GetItemRect(info.itemId, icon, ItemRect::Icon);
        if (icons)
            icons->Draw(dc, GetItemImage(info.itemId), {icon.left, icon.top},
                        ILD_TRANSPARENT | (high ? ILD_BLEND50 : 0u));
        dc.SelectFont(GetFrameFonts().normal ? GetFrameFonts().normal : GetFont());
        Rect t{label.left + 3, label.top, label.right - 6, label.bottom};
        DrawShadowText(dc, GetItemText(info.itemId, 0), t,
                       kTextVCenter | kTextSingleLine | kTextNoPrefix | kTextEndEllipsis, high ? 0xFFFFFF : 0xFFFF00);
        Rect sub;
        GetSubItemRect(info.itemId, 1, ItemRect::Label, sub);
        // DrawShadowText takes its colour as an argument, but DrawText uses the one set in the
        // device context, so colour and mode are set before the second column.
        dc.SetTextColor(0xFFFFFF);
        dc.SetBkMode(BkMode::Transparent);
        sub.left += 6;
        dc.DrawText(GetItemText(info.itemId, 1), sub, kTextVCenter | kTextSingleLine | kTextNoPrefix);
    }
};

struct DemoDialog : Dialog {
    // Only the address is handed over; the template is a namespace-scope constant, so it outlives
    // every dialog.
    DemoDialog() : Dialog(&kDemoTemplate) {}
    DemoButton ok;
    Button check, radio;
    Edit edit, password;
    RichEdit chat;
    DemoList list;
    ComboBox combo;
    ImageList icons;
    std::vector<std::string> commands;

    void DoDataExchange(DataExchange& dx) override {
        DDX_Control(dx, kOk, ok);
        DDX_Control(dx, kCheck, check);
        DDX_Control(dx, kRadio, radio);
        DDX_Control(dx, kEdit, edit);
        DDX_Control(dx, kPassword, password);
        DDX_Control(dx, kChat, chat);
        DDX_Control(dx, kList, list);
        DDX_Control(dx, kCombo, combo);
    }
    bool OnInitDialog() override {
        // The base call comes first: the members used below have to be attached to their controls
        // before they can be filled.
        Dialog::OnInitDialog();
        check.SetWindowText(KR("귓속말 거부"));
        check.SetCheck(1);
        radio.SetWindowText(KR("팀 선택"));
        radio.SetCheck(1);
        edit.SetFont(GetFrameFonts().normal);
        // The limit is in bytes; the five Hangul characters set next take 10 of the 20.
        edit.SetLimitText(20);
        edit.SetWindowText(KR("안녕하세요"));
        password.SetWindowText("secret");
        chat.SetBackgroundColor(kTeal);
        chat.SetFont(GetFrameFonts().normal);
        const struct { const char* text; u32 colour; } lines[] = {
            {"[From  친구] : 안녕!", 0xFFDEB5}, {"모두 준비하세요", 0xFFFFFF},
            {"내 말은 노란색", 0xFFFF00}, {"팀 채팅", 0x00FFFF}, {"시스템 알림", 0x4AFF00}};
        for (const auto& l : lines) {
            // The old length marks where the new line starts. It is needed twice, to insert there
            // and then to select the inserted text, newline included, for colouring.
            std::size_t end = chat.GetTextLength();
            chat.SetSel(end, end);
            chat.ReplaceSel((end ? "\n" : "") + KR(l.text));
            chat.SetSel(end, chat.GetTextLength());
            chat.SetSelectionColor(l.colour);
        }
        // The loop leaves the last line selected, which would otherwise show as a highlight in the
        // picture.
        chat.HideSelection(true);
        chat.ScrollToBottom();

        // 12 x 12 icons on a magenta strip: squares of three colours.
        icons.Create(12, 12);
        Surface strip(36, 12, TheCompositor().Format());
        Fill(strip, strip.Bounds(), 0xFF00FF);
        const u32 c[3] = {0xFF0000, 0x00FF00, 0xFFFF00};
        // The squares start at x = 2, 14 and 26, leaving a 2-pixel magenta margin in each 12-pixel
        // cell. Add gets the same magenta as its mask colour, so the margins are not drawn.
        for (int i = 0; i < 3; ++i) Fill(strip, Rect::FromSize(i * 12 + 2, 2, 8, 8), c[i]);
        icons.Add(strip, 0xFF00FF);
        // The image list is given twice: DrawItem draws from this pointer, while SetImageList lets
        // the list reserve the icon's room in its row layout.
        list.icons = &icons;
        list.SetImageList(&icons);
        list.SetFont(GetFrameFonts().normal);
        list.SetBkColor(kTeal);
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        list.InsertColumn(0, KR("방 이름"), ColumnFormat::Left, 220);
        list.InsertColumn(1, KR("인원"), ColumnFormat::Left, 80);
        const char* rooms[] = {"초보 환영", "고수만", "아이템전", "팀전 하실 분", "스피드", "배틀"};
        for (int i = 0; i < 6; ++i) {
            int r = list.InsertItem(i, KR(rooms[i]), i % 3);
            list.SetItemText(r, 1, std::to_string(i + 1) + "/8");
        }
        // One selected row among plain ones puts both branches of DrawItem into the picture.
        list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        combo.SetFont(GetFrameFonts().normal);
        combo.AddString(KR("모두"));
        combo.AddString(KR("팀"));
        combo.AddString(KR("친구"));
        combo.SetCurSel(0);
        return true;
    }
    bool OnEraseBkgnd(PaintDC& dc) override {
        dc.FillRect(GetClientRect(), kTeal);
        return true;
    }
    void OnPaint(PaintDC& dc) override {
        dc.SelectFont(GetFrameFonts().title ? GetFrameFonts().title : GetFont());
        DrawShadowText(dc, KR("창 계층 시험 대화상자"), Rect{20, 440, 620, 470}, kTextCenter | kTextVCenter | kTextSingleLine,
                       0xFFFFFF);
    }
    // Controls are told apart by address. Returning false leaves the others to their own colours;
    // the chat pane and the list had theirs set in OnInitDialog.
    bool OnCtlColor(PaintDC&, Window& control, CtlType, CtlColors& colors) override {
        if (&control == &edit || &control == &password || &control == &combo) {
            colors = {0xFFFFFF, kTeal, true};
            return true;
        }
        if (&control == &check) {
            colors = {0x000000, kLight, true};
            return true;
        }
        if (&control == &radio) {
            colors = {0xFFFFFF, kRadioBack, true};
            return true;
        }
        return false;
    }
    bool OnCommand(int id, Cmd code) override {
        // Recorded before anything is passed on, so the command that ends the dialog is in the
        // list too. The form is id, colon, code.
        commands.push_back(std::to_string(id) + ":" + std::to_string(static_cast<int>(code)));
        // Only OK and Cancel get the base class's handling; the rest are reported as handled and
        // have no further effect.
        if (id == IDOK || id == IDCANCEL) return Dialog::OnCommand(id, code);
        return true;
    }
};

}  // namespace uidemo
