#pragma once
// The web-shop popup: the goods sold outside the game (cars of sale kind 1,
// emoticons bought only on the web). The car shop and the emoticon shop build
// it on the stack, set its background ("bg_webshop.bmp"), give it the kind of
// goods and the article, and run it modally. Showing it opens the shop's page
// (the session's web-shop address, an http or https address only) in the
// desktop's browser; the popup itself holds only its background and the
// close button. Enter and Esc do nothing: only the button closes it, and
// closing always asks the server for the owned goods of its kind again (the
// owned table emptied first), so whatever was bought meanwhile appears.
#include "lobbyui/CBitmapDialog.h"
#include "lobbyui/controls/CHoverButton.h"

class CWebShopPopup : public CBitmapDialog {
public:
    static constexpr unsigned kIdd = 213;
    // The background, control table, buttons and painted areas (DialogLayout.h).
    static const DialogLayout& Layout();
    static constexpr int kWidth = 459;
    static constexpr int kHeight = 414;
    enum Kind : int { kNone = -1, kParts = 0, kCar = 1, kEmoticon = 2 };

    explicit CWebShopPopup(const LobbyContext& context);

    void Reset();
    // The goods' kind and three values that describe the article (kept,
    // not used by the client).
    void SetParams(int kind, int a, int b, int c);
    int GetKind() const { return m_nKind; }
    int DoModal();

    void OnTick() override {}
    CHoverButton& CloseButton() { return m_btnClose; }

    void DoDataExchange(plat::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool PreTranslateMessage(plat::ui::Message& msg) override;
    void OnOK() override;
    void OnCancel() override {}

private:
    CHoverButton m_btnClose;
    int m_nKind = kNone;
    int m_nValues[3] = {-1, -1, -1};
};
