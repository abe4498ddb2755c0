#pragma once
// What the history buffer calls when it applies a record: the race scene
// re-simulates its objects from the record's frame up to the present. Each
// call gets the record's frame and the subject (a car id, an item id, the
// ball's holder). OnHistoryLost: a record could not be kept (a queue
// overflowed), so the race cannot be recomputed on this client.
#include "platform/Types.h"

class IHistoryListener {
public:
    virtual ~IHistoryListener() = default;
    virtual void OnInputEvent(u32 frame, u32 id) = 0;
    virtual void OnCarStateEvent(u32 frame, u32 id) = 0;
    virtual void OnItemEvent(u32 frame, u32 id) = 0;
    virtual void OnBallEvent(u32 frame, u32 id) = 0;
    virtual void OnHistoryLost() = 0;
};
