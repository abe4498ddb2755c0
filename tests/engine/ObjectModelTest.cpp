/*
 * Checks the runtime class records behind KObject, the name and id that Create reads, and the
 * deferred adds and removes of KObjectList. The test objects write their tag to one shared log as
 * they are destroyed, so a test can read which objects were deleted and in what order. The list
 * tests clear that log first and keep their list in an inner scope, so the list's destructor has
 * run before the final order is compared.
 */
#include "engine/objects/KObject.h"
#include "engine/objects/KObjectList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tags in the order of destruction. The log is global and outlives each test, so whatever one test
// leaves in it is seen by the next unless it is cleared.
std::vector<std::string> g_deleted;

class TestThing : public KObject {
    K_DECLARE_CLASS(TestThing)

public:
    explicit TestThing(std::string tag = "") : tag_(std::move(tag)) {}
    // Runs for a delete through a KObject pointer too, which is how the list's deletions reach the
    // log.
    ~TestThing() override { g_deleted.push_back(tag_); }
    void Update(float) override {}
    void Render(KViewport* v) override { KObject::Render(v); }
    void OnEvent(const char* name, const char* params) override { KObject::OnEvent(name, params); }
    std::string tag_;
};

// Adds no state and inherits the constructor and the logging destructor; it exists to give the
// class records a third level below KObject.
class TestCar : public TestThing {
    K_DECLARE_CLASS(TestCar)

public:
    using TestThing::TestThing;
};

// The caller owns the result: the test that calls create() also deletes the object.
KObject* CreateTestCar() { return new TestCar("made"); }

K_IMPLEMENT_CLASS(TestThing, KObject, nullptr);
K_IMPLEMENT_CLASS(TestCar, TestThing, &CreateTestCar);

TEST(RuntimeClass, RecordsAndKinds) {
    EXPECT_STREQ(KObject::classRecord.name, "KObject");
    EXPECT_EQ(KObject::classRecord.base, &KDynamic::classRecord);
    EXPECT_EQ(KDynamic::classRecord.base, nullptr);
    EXPECT_STREQ(TestCar::classRecord.name, "TestCar");
    EXPECT_EQ(TestCar::classRecord.size, sizeof(TestCar));

    struct Case {
        const KRuntimeClass* record;
        const KRuntimeClass* base;
        bool derived;
    };
    // IsDerivedFrom looks at proper ancestors only: TestCar leads to TestThing, KObject and
    // KDynamic, but a class is not derived from itself, and a null base gives false.
    const Case cases[] = {
        {&KObject::classRecord, &KObject::classRecord, false},  // not derived from itself
        {&KObject::classRecord, &KDynamic::classRecord, true},
        {&TestCar::classRecord, &KDynamic::classRecord, true},
        {&TestCar::classRecord, &TestThing::classRecord, true},
        {&TestThing::classRecord, &TestCar::classRecord, false},
        {&TestCar::classRecord, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.record->IsDerivedFrom(c.base), c.derived) << c.record->name;

    KObject* car = TestCar::classRecord.create();
    EXPECT_EQ(car->GetRuntimeClass(), &TestCar::classRecord);
    EXPECT_TRUE(car->IsKindOf(&TestCar::classRecord));  // the exact class counts
    EXPECT_TRUE(car->IsKindOf(&KObject::classRecord));
    TestThing thing;
    EXPECT_FALSE(thing.IsKindOf(&TestCar::classRecord));
    delete car;
    g_deleted.clear();
}

TEST(KObject, CreateReadsNameAndId) {
    struct Case {
        const char* params;
        const char* name;
        int id;
    };
    // An id is kept in one byte, so 300 comes back as 300 - 256 = 44. Even empty parameters make
    // Create succeed, with both defaults left in place.
    const Case cases[] = {
        {"*name car01 *id 3", "car01", 3},
        {"*name backdrop", "backdrop", 255},  // no id: none
        {"*id 7", "unknown", 7},              // no name: the default stays
        {"*id 300", "unknown", 44},           // stored as a byte
        {"", "unknown", 255},
    };
    for (const Case& c : cases) {
        TestThing o;
        EXPECT_EQ(o.Id(), 255);
        EXPECT_EQ(o.State(), 0);
        EXPECT_TRUE(o.Create(c.params));
        EXPECT_STREQ(o.Name(), c.name) << c.params;
        EXPECT_EQ(o.Id(), c.id) << c.params;
    }
    TestThing o;
    o.SetState(6);
    EXPECT_EQ(o.State(), 6);
    g_deleted.clear();
}

// Shows live objects only, in list order; those waiting for a commit do not appear. The cast holds
// because every object these tests put in a list is a TestThing.
std::vector<std::string> Tags(const KObjectList& list) {
    std::vector<std::string> out;
    for (KObject* o : list.Live()) out.push_back(static_cast<TestThing*>(o)->tag_);
    return out;
}

TEST(KObjectList, ChangesTakeEffectAtTheCommit) {
    // Needed although the tests above clear at their end: their local objects are destroyed after
    // that clear and still log an empty tag.
    g_deleted.clear();
    {
        KObjectList list;
        auto* a = new TestThing("a");
        auto* b = new TestThing("b");
        list.Add(a);
        list.Add(b);
        list.Add(nullptr);
        EXPECT_TRUE(list.Live().empty());
        EXPECT_FALSE(list.Remove(a));  // still waiting to be added
        // Update commits the waiting adds as well, so a and b are live without a call to Commit.
        // The null added above leaves no entry.
        list.Update(0.04f);
        EXPECT_EQ(Tags(list), (std::vector<std::string>{"a", "b"}));

        EXPECT_TRUE(list.Remove(a));
        EXPECT_FALSE(list.Remove(a));  // a second Remove is refused
        // Remove only queues. The object is still alive here and dies in the next Commit.
        EXPECT_TRUE(g_deleted.empty());
        list.Commit();
        EXPECT_EQ(g_deleted, (std::vector<std::string>{"a"}));
        EXPECT_EQ(Tags(list), (std::vector<std::string>{"b"}));

        // Walking the list while queuing changes.
        auto* c = new TestThing("c");
        // Only b is live, so the body runs once. Neither call may change the live list at once, or
        // the loop's iterators would break.
        for (KObject* o : list.Live()) {
            list.Add(c);
            list.Remove(o);
        }
        list.Commit();
        EXPECT_EQ(Tags(list), (std::vector<std::string>{"c"}));

        list.Add(new TestThing("pending"));
        EXPECT_FALSE(list.Add(c));  // already live: refused, and kept
        list.Clear();
        EXPECT_TRUE(list.Live().empty());
        // Clear deletes the live c first, then the object still waiting to be added.
        EXPECT_EQ(g_deleted, (std::vector<std::string>{"a", "b", "c", "pending"}));

        list.Add(new TestThing("last"));
    }
    EXPECT_EQ(g_deleted.back(), "last");  // the destructor clears
    g_deleted.clear();
}

// Ids name objects: a second object with a taken id is refused and deleted
// (the list owns what it is given); id 255 (none) never collides; an id
// becomes free when its object is queued for removal.
TEST(KObjectList, AnObjectWhoseIdIsTakenIsRefused) {
    g_deleted.clear();
    {
        KObjectList list;
        // Create must run before Add, because Add compares the id the object has at that moment.
        auto make = [](const char* tag, const char* params) {
            auto* o = new TestThing(tag);
            o->Create(params);
            return o;
        };
        KObject* first = make("first", "*id 3");
        EXPECT_TRUE(list.Add(first));
        EXPECT_FALSE(list.Add(make("waiting twin", "*id 3")));  // the first still waits
        EXPECT_EQ(g_deleted, (std::vector<std::string>{"waiting twin"}));
        EXPECT_TRUE(list.Add(make("none a", "")));
        EXPECT_TRUE(list.Add(make("none b", "")));
        list.Commit();
        EXPECT_FALSE(list.Add(make("live twin", "*id 3")));
        // Deleting here, as is done with a twin, would leave a dangling pointer in the live list.
        EXPECT_FALSE(list.Add(first));  // the same object again: refused, not deleted
        EXPECT_FALSE(list.Add(nullptr));
        list.Commit();
        EXPECT_EQ(Tags(list), (std::vector<std::string>{"first", "none a", "none b"}));
        ASSERT_TRUE(list.Remove(first));
        // Id 3 is free again although first has not been deleted yet; that happens in the Commit
        // below.
        EXPECT_TRUE(list.Add(make("successor", "*id 3")));
        list.Commit();
        EXPECT_EQ(Tags(list), (std::vector<std::string>{"none a", "none b", "successor"}));
    }
    // The twins die at their refusal, first at its commit, and the rest in list order when the
    // list is destroyed.
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"waiting twin", "live twin", "first", "none a", "none b", "successor"}));
    g_deleted.clear();
}

// An object whose destructor removes another one, as a car may take its
// effects with it.
class TestOwner : public TestThing {
public:
    // Holds a reference to the caller's pointer, so the other object can be created after the
    // owner.
    TestOwner(KObjectList& list, KObject*& other) : TestThing("owner"), list_(list), other_(other) {}
    // Runs while the list is deleting the owner, and before the base destructor logs the tag.
    ~TestOwner() override { removedOther = list_.Remove(other_); }
    KObjectList& list_;
    KObject*& other_;
    // Starts as true, so the false expected later proves that the destructor ran and was refused.
    static inline bool removedOther = true;
};

TEST(KObjectList, ADestructorRemovingAnObjectOfTheSameCommitDeletesItOnce) {
    g_deleted.clear();
    {
        KObjectList list;
        KObject* effect = nullptr;
        auto* owner = new TestOwner(list, effect);
        effect = new TestThing("effect");
        list.Add(owner);
        list.Add(effect);
        list.Commit();
        ASSERT_TRUE(list.Remove(owner));
        ASSERT_TRUE(list.Remove(effect));
        list.Commit();  // the owner's destructor asks to remove the effect again
        EXPECT_FALSE(TestOwner::removedOther);
        EXPECT_TRUE(list.Live().empty());
        // If the refused Remove had still queued the effect, this commit would delete it a second
        // time.
        list.Commit();
    }
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"owner", "effect"}));
    g_deleted.clear();
}

}  // namespace
