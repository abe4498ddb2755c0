#include "engine/objects/KObjectList.h"

#include "engine/objects/KObject.h"

#include <algorithm>

namespace {
bool Contains(const std::vector<KObject*>& v, const KObject* o) { return std::find(v.begin(), v.end(), o) != v.end(); }
}  // namespace

KObjectList::~KObjectList() { Clear(); }

void KObjectList::Update(float seconds) { Commit(); }

bool KObjectList::Add(KObject* object) {
    if (!object || Contains(live_, object) || Contains(adding_, object)) return false;
    if (object->Id() != KObject::kNoId && HasId(object->Id())) {
        delete object;
        return false;
    }
    adding_.push_back(object);
    return true;
}

bool KObjectList::HasId(u8 id) const {
    for (const KObject* o : adding_)
        if (o->Id() == id) return true;
    for (const KObject* o : live_)
        if (o->Id() == id && !Contains(removing_, o)) return true;
    return false;
}

bool KObjectList::Remove(KObject* object) {
    if (!object || !Contains(live_, object) || Contains(removing_, object)) return false;
    removing_.push_back(object);
    return true;
}

void KObjectList::Commit() {
    // Deleting an object may queue more changes; take the queues first.
    std::vector<KObject*> adding;
    adding.swap(adding_);
    live_.insert(live_.end(), adding.begin(), adding.end());

    std::vector<KObject*> removing;
    removing.swap(removing_);
    // Every removed object leaves the live list before any is deleted: a
    // destructor that removes another object of this batch then finds it no
    // longer live, instead of queuing it a second time.
    for (KObject* o : removing) live_.erase(std::remove(live_.begin(), live_.end(), o), live_.end());
    for (KObject* o : removing) delete o;
}

void KObjectList::Clear() {
    Commit();
    std::vector<KObject*> live;
    live.swap(live_);
    // In list order (Add never lets an object in twice).
    for (KObject* o : live) delete o;
}

