/*
 * Registers the battle item's runtime class and creates instances, null when memory runs out.
 */
#include "race/items/KItem_Battle.h"

#include <new>

K_IMPLEMENT_CLASS(KItem_Battle, KItem, &KItem_Battle::CreateObject);

KObject* KItem_Battle::CreateObject() { return new (std::nothrow) KItem_Battle(); }
