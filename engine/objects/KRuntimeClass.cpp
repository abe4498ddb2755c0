/*
 * Decides kinds by comparing record addresses up the base links to KDynamic's null base; IsKindOf
 * tests the object's own record itself, since IsDerivedFrom skips it.
 */
#include "engine/objects/KRuntimeClass.h"

const KRuntimeClass KDynamic::classRecord = {"KDynamic", static_cast<u32>(sizeof(KDynamic)), nullptr, nullptr};

bool KRuntimeClass::IsDerivedFrom(const KRuntimeClass* wanted) const {
    if (!wanted) return false;
    for (const KRuntimeClass* r = base; r; r = r->base)
        if (r == wanted) return true;
    return false;
}

bool KDynamic::IsKindOf(const KRuntimeClass* wanted) const {
    const KRuntimeClass* own = GetRuntimeClass();
    return own == wanted || own->IsDerivedFrom(wanted);
}
