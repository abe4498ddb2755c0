#pragma once
// Class records: every engine and world class has one static record of its
// name, object size, base record and creation function, and every object
// returns its class's record from GetRuntimeClass(). The race picks objects
// of an exact class by comparing records, and tests kinds with IsKindOf.
// Nothing looks a class up by its name.
//
// A class declares its record with K_DECLARE_CLASS(Name) inside its
// definition and defines it in its .cpp with
//   K_IMPLEMENT_CLASS(Name, Base, create)   // create: KObject* (*)() or nullptr
#include "platform/Types.h"

class KObject;

struct KRuntimeClass {
    const char* name;
    u32 size;
    const KRuntimeClass* base;
    KObject* (*create)();

    // Whether base is reached by walking the base links from this record's
    // base: a record is not derived from itself.
    bool IsDerivedFrom(const KRuntimeClass* base) const;
};

// The root of the class records.
class KDynamic {
public:
    static const KRuntimeClass classRecord;
    virtual const KRuntimeClass* GetRuntimeClass() const { return &classRecord; }
    virtual ~KDynamic() = default;

    // The complete kind-of test: this exact class, or a class derived from it.
    bool IsKindOf(const KRuntimeClass* wanted) const;
};

#define K_DECLARE_CLASS(Name)                                                 \
public:                                                                       \
    static const KRuntimeClass classRecord;                                   \
    const KRuntimeClass* GetRuntimeClass() const override { return &classRecord; }

#define K_IMPLEMENT_CLASS(Name, Base, create) \
    const KRuntimeClass Name::classRecord = {#Name, static_cast<u32>(sizeof(Name)), &Base::classRecord, create}
