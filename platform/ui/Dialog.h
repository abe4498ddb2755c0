#pragma once
// Dialogs: a window built from a control table, with the dialog manager's
// keys, data exchange, and modeless or modal runs.
//
// Contract:
//  - A dialog's template is data written in the dialog's own file: whether it
//    is a child (a page) or a popup, its size, its style, and one row per
//    control (id, kind, rectangle in dialog units, style, initial
//    visibility). Rectangles become pixels with MapDialogRect and the
//    template's base units.
//  - Create makes the window (hidden unless the template says visible) and
//    runs OnInitDialog once. The base OnInitDialog runs DoDataExchange, in
//    which DDX_Control binds the dialog's control members to their rows
//    (creating them there); rows no member took get a control of the row's
//    kind owned by the dialog. Controls keep the table's order in z.
//  - DoModal creates the dialog as a popup owned by the given window's
//    top-level window, the main window by default (or runs it again when it
//    already exists), runs OnInitDialog, disables the owner
//    and runs the main loop's modal loop (messages and timers, never the
//    idle handler) until EndDialog; then the owner is enabled again and the
//    dialog window destroyed, so a dialog object on the stack can run again.
//  - EndDialog ends a modal run with the result, or hides a modeless dialog.
//  - IsDialogMessage (the default PreTranslateMessage of a dialog) takes, for
//    keys typed in the dialog or its controls: Esc -> the IDCANCEL command;
//    Enter -> a click of the focused push button, else the IDOK command;
//    Tab / Shift+Tab -> the next / previous control with StyleTabStop. A
//    control that asks for all keys (DlgWantAllKeys) gets them instead.
//    Taken keys type no character.
//  - OnCommand: IDOK -> OnOK (UpdateData(true), then EndDialog(IDOK)),
//    IDCANCEL -> OnCancel (EndDialog(IDCANCEL)); a close request is a cancel.
#include "platform/ui/Window.h"

#include <memory>
#include <span>
#include <vector>

namespace plat::ui {

enum class ControlKind {
    PushButton,
    OwnerDrawButton,
    CheckBox,
    RadioButton,
    Edit,
    RichEdit,
    ListView,
    ComboBox,
    Static,
    Custom,  // a window with no behaviour of its own
};

struct ControlRow {
    int id = 0;
    ControlKind kind = ControlKind::Static;
    Rect rect;          // dialog units (or pixels when the template says so)
    u32 style = 0;      // Style bits beyond StyleChild
    bool visible = true;
    const char* text = "";  // CP949 caption
};

// Dialog base units: pixels per 4 horizontal and 8 vertical dialog units.
struct DialogUnits {
    int cx = 6;   // average character width of the template font
    int cy = 13;  // its height
};
// The template fonts the dialogs use: MS Sans Serif 8 (the resource
// editor's default) and System 10.
inline constexpr DialogUnits kUnitsSansSerif8{6, 13};
inline constexpr DialogUnits kUnitsSystem10{8, 16};

struct DialogTemplate {
    bool child = false;        // a page (child of its parent) or a popup
    Size size;                 // pixels
    u32 style = 0;             // StyleBorder ...
    std::span<const ControlRow> controls;
    DialogUnits units = kUnitsSansSerif8;
    bool pixelRects = false;   // the control rectangles are already in pixels
    bool visible = false;
};

// Dialog units to pixels: x * cx / 4 and y * cy / 8, rounded to nearest.
Rect MapDialogRect(const Rect& dlu, DialogUnits units);
int MulDiv(int a, int b, int c);

class Dialog;

struct DataExchange {
    Dialog* dialog = nullptr;
    bool save = false;  // true: controls -> values; false: values -> controls
};

class Dialog : public Window {
public:
    Dialog() = default;
    explicit Dialog(const DialogTemplate* tmpl) : template_(tmpl) {}
    ~Dialog() override;

    void SetTemplate(const DialogTemplate* tmpl) { template_ = tmpl; }
    const DialogTemplate* GetTemplate() const { return template_; }

    // Modeless: creates the window under parent (a page) or owned by it (a
    // popup) and runs OnInitDialog. False when it exists or has no template.
    bool Create(Window* parent);
    // Modal: see the contract. Returns the EndDialog result, -1 on failure.
    int DoModal(Window* owner = nullptr);
    void EndDialog(int result);
    bool IsModal() const { return modal_; }
    bool IsModalRunning() const { return modal_ && !ended_; }

    bool UpdateData(bool save);
    virtual bool OnInitDialog();
    virtual void DoDataExchange(DataExchange& dx);
    virtual void OnOK();
    virtual void OnCancel();

    // The first tab stop that takes input, else the dialog.
    Window* ActivationFocus() override;

    bool IsDialogMessage(Message& msg);
    bool PreTranslateMessage(Message& msg) override;
    bool OnCommand(int id, Cmd code) override;
    void OnClose() override;

    // The row of the control table with the id, or null.
    const ControlRow* FindRow(int id) const;
    // Creates control from the row with its id; false without such a row.
    bool CreateControlFromRow(Window& control, int id);

    std::string GetDlgItemText(int id) const;
    void SetDlgItemText(int id, std::string_view text);
    // Moves the focus to the next (or previous) tab stop after the focus.
    void NextDlgCtrl(bool previous = false);

private:
    bool CreateFromTemplate(Window* parentOrOwner, bool child);
    void CreateUnbound();

    const DialogTemplate* template_ = nullptr;
    std::vector<int> bound_;
    std::vector<std::unique_ptr<Window>> owned_;
    bool modal_ = false;
    bool ended_ = false;
    int result_ = 0;
};

void DDX_Control(DataExchange& dx, int id, Window& control);
// A check box or radio button's state (0, 1).
void DDX_Check(DataExchange& dx, int id, int& value);
// A combo box's selection (-1 none).
void DDX_CBIndex(DataExchange& dx, int id, int& value);
void DDX_Text(DataExchange& dx, int id, std::string& value);

}  // namespace plat::ui
