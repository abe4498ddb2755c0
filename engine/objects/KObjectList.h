#pragma once
// A set of objects that changes only at safe points: Add and Remove queue
// the change and Commit carries it out, so objects may add or remove others
// while the list is being walked. The list owns its objects from Add on and
// deletes them at the commit after their removal, or in Clear.
//
// The race scene derives from it and gives the event hooks and render their
// bodies.
#include "platform/Types.h"

#include <vector>

class KObject;
class KViewport;

class KObjectList {
public:
    KObjectList() = default;
    virtual ~KObjectList();
    KObjectList(const KObjectList&) = delete;
    KObjectList& operator=(const KObjectList&) = delete;

    // Commits; the seconds are not used here.
    virtual void Update(float seconds);
    virtual void OnInputEvent(u32 frame, u32 id) {}
    virtual void OnCarStateEvent(u32 frame, u32 id) {}
    virtual void OnItemEvent(u32 frame, u32 id) {}
    virtual void OnBallEvent(u32 frame, u32 id) {}
    virtual void Render(KViewport* target) {}
    // Queues the object; it is live from the next commit. Ids name objects
    // (the race finds its cars, items and ball by id), so an object whose id
    // another object of the list already has (live and not queued for
    // removal, or waiting to be added) is refused and deleted, as the list
    // owns what it is given; ids of 255 (none) never collide. A null object
    // (creation functions yield null when allocation fails) and an object the
    // list already holds are refused and left as they are. True when queued.
    virtual bool Add(KObject* object);

    // Queues a live object for deletion at the next commit. False when it is
    // not live (objects still waiting to be added among them) or already
    // queued, so a second Remove never deletes it twice.
    bool Remove(KObject* object);
    // Appends the queued additions in order, then takes every queued removal
    // out of the live list and deletes it.
    void Commit();
    // Commits, then deletes every live object.
    void Clear();

    const std::vector<KObject*>& Live() const { return live_; }

protected:
    // An object of the list has the id (see Add).
    bool HasId(u8 id) const;

    std::vector<KObject*> live_;
    std::vector<KObject*> removing_;
    std::vector<KObject*> adding_;
};
