#pragma once
// What the small popups of the lobby share: a modeless dialog of the main
// frame, created hidden once, that a caller fills, centres and shows; its
// edit fields are drawn white on the lobby's teal; the focus it is given goes
// to its first control; it has no interface step of its own; closing it
// hides it. Texts are read from its edits cut to a
// byte count on a character boundary.
#include "lobbyui/CBitmapDialog.h"
#include "platform/ui/Paint.h"

#include <string>

namespace plat::ui {
class Edit;
}

class CPopupDialog : public CBitmapDialog {
public:
    static constexpr u32 kEditBack = 0x00657A;  // RGB(0, 101, 122)
    static constexpr u32 kWhite = 0xFFFFFF;

    CPopupDialog(const LobbyContext& context, const plat::ui::DialogTemplate* tmpl, unsigned idd, const char* background)
        : CBitmapDialog(context, tmpl, idd), background_(background) {}

    bool Create(unsigned idd, plat::ui::Window* parent, int cx, int cy, int nCmdShow) override;
    void OnTick() override {}

    // Centres the popup on the frame and shows it.
    void ShowCentred();
    void Close() { ShowWindow(false); }

    // At most maxBytes of the edit's text.
    static std::string EditText(const plat::ui::Edit& edit, std::size_t maxBytes);
    // A name or text field: zero-filled, then the text cut to size - 1 bytes
    // on a character boundary (null empties it).
    template <std::size_t N>
    static void CopyField(char (&to)[N], const char* from) { CopyField(to, N, from); }
    static void CopyField(char* to, std::size_t size, const char* from);

    bool OnCtlColor(plat::ui::PaintDC& dc, plat::ui::Window& control, plat::ui::CtlType type,
                    plat::ui::CtlColors& colors) override;
    // The focus given to the popup itself goes on to its first control, as
    // the dialog manager passed it (a caller that focuses the popup after
    // showing it leaves the typing in its edit).
    void OnSetFocus(plat::ui::Window* old) override;

protected:
    // The own channel and room of the own record (0 and 0xFFFF without one).
    u8 OwnChannel() const;
    u16 OwnRoom() const;

private:
    const char* background_;
};
