#pragma once
// One row of the garage's parts list: a hover button (strip
// "btn_partslistN.bmp", or "btn_partslistA.bmp" for an equipped part) that
// shows the part's name and, clicked (press and release on the row), equips
// or releases it with EquipPartsRequest:
//  - no conflict: equip sends (car, part, []), release (car, 255, [part]);
//  - equipped parts missing from the part's compatibility set (bit id % 8 of
//    byte id / 8 of textC) are named in one OK / Cancel box, "[name] <text
//    of PD_PARTS_IS_EQUIP> [a] [b]<text of PD_PARTS_RELEASE>", in the order
//    of the car's part slots; OK sends (car, part, [a, b]), Cancel nothing.
// The row's strip follows the part's equipped bit when it was set, not the
// server's answer (the garage refreshes the rows from that).
//
// Use: the control row is ControlKind::OwnerDrawButton; Place(rect) once,
// SetPart(car.parts, &car.parts[k], carId) on every refresh, Reset() empties.
#include "lobbyui/controls/CHoverButton.h"

#include "platform/Geometry.h"

#include <string>
#include <vector>

struct KPartInfo;

class CPartsButton : public CHoverButton {
public:
    CPartsButton() { Reset(); }

    void Place(int left, int top, int right, int bottom);
    void SetPart(KPartInfo* carParts, KPartInfo* part, int carId);
    void Reset();

    const KPartInfo* Part() const { return m_pPart; }
    bool Equipped() const { return m_bEquipped != 0; }
    // The ids of the car's equipped parts that the part cannot be worn with,
    // in slot order; each name is appended to names as " [name]".
    std::vector<u8> Conflicts(std::string* names = nullptr) const;

    void DrawItem(plat::ui::DrawItemInfo& info) override;
    void OnLButtonDown(unsigned mods, plat::Point pt) override;
    void OnLButtonUp(unsigned mods, plat::Point pt) override;

private:
    void Send(u8 part, const std::vector<u8>& ids);
    std::string NameOf(const KPartInfo& part) const;

    int m_nCarId = -1;
    u8 m_bEquipped = 0;
    u8 m_bPressed = 0;
    plat::Rect m_rcPosition;
    KPartInfo* m_pPart = nullptr;
    KPartInfo* m_pCarParts = nullptr;
};
