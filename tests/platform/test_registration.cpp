// Registering classes by explicit calls: the engine's own list, and what registering again does.
#include <gtest/gtest.h>

#include <map>

#include "platform/ClassInfo.h"
#include "platform/Classes.h"
#include "platform/Collider.h"
#include "platform/JsonValue.h"
#include "platform/Log.h"
#include "support/TestWorld.h"

namespace {

// Checks what the class registry does when a registration is repeated: the engine's whole list,
// one type under its own name, and a second type under a name already taken. Counted raises this
// counter each time its describe() runs, so a test can tell a repeated description from a reused
// one. Squatter exists only to claim Counted's name.
int describeRuns = 0;

class Counted : public pf::Component {
public:
    float speed = 3;
    static void describe(pf::ClassBuilder<Counted>& c) {
        ++describeRuns;
        c.field("speed", &Counted::speed);
    }
};

class Squatter : public pf::Component {};

TEST(Registration, TheEngineListNamesItsClassesAndCallingItAgainChangesNothing) {
    pf::registerClasses();
    for (const char* name : {"Camera", "BoxCollider", "Rigidbody", "MeshRenderer", "ParticleSystem", "AudioSource",
                             "CharacterJoint", "ClipPlayer", "TextMesh", "GlowEffect", "LineRenderer"})
        EXPECT_NE(pf::classes::find(name), nullptr) << name;
    EXPECT_EQ(pf::classes::find("BoxCollider")->base(), pf::classes::find("Collider"));

    wpt::TestWorld w;
    auto* box = w.object()->addComponent<pf::BoxCollider>();
    std::map<std::string, std::pair<const pf::ClassInfo*, size_t>> before;
    // Address and field count together reveal both a description that was rebuilt and one that had
    // its fields added twice.
    for (const pf::ClassInfo* c : pf::classes::all()) before[c->name] = {c, c->fields.size()};

    pf::registerClasses();
    pf::registerClasses();
    std::map<std::string, std::pair<const pf::ClassInfo*, size_t>> after;
    for (const pf::ClassInfo* c : pf::classes::all()) after[c->name] = {c, c->fields.size()};
    EXPECT_EQ(after, before) << "same descriptions at the same addresses, nothing added twice";
    EXPECT_EQ(&box->classInfo(), pf::classes::find("BoxCollider"));
    w.frame();
    for (const pf::LogEntry& e : pf::log::entries())
        EXPECT_NE(e.level, pf::LogLevel::Error) << "a live world goes on as before: " << e.text;
}

TEST(Registration, RegisteringATypeAgainKeepsItsFirstDescription) {
    const pf::ClassInfo& first = pf::registerClass<Counted>("Counted");
    // Read after the first registration and compared as a difference, because another test in the
    // same process may already have registered Counted.
    const int runs = describeRuns;
    const pf::ClassInfo& again = pf::registerClass<Counted>("Counted");
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(describeRuns, runs) << "describe() runs once";
    ASSERT_NE(first.findField("speed"), nullptr);
    // The default comes from the member initialiser, speed = 3.
    EXPECT_EQ(first.findField("speed")->defaultValue(), 3);
}

TEST(Registration, ANameTakenByAnotherTypeUnregistersTheFirstAndSaysSo) {
    wpt::TestWorld w;  // captures the log
    // Registered here too, so the test also works when run alone.
    pf::registerClass<Counted>("Counted");
    pf::registerClass<Squatter>("Counted");
    EXPECT_TRUE(pf::log::contains("class \"Counted\" is registered again for another type"));
    EXPECT_EQ(pf::classes::find(typeid(Counted)), nullptr) << "never described by the other type's create()";
    EXPECT_EQ(pf::classes::find(typeid(Squatter)), pf::classes::find("Counted"));
    auto* c = w.object()->addComponent<Counted>();
    // The component can still be added, but it falls back to the shared description for
    // unregistered types.
    EXPECT_EQ(&c->classInfo(), &pf::classes::unregistered());
}

}  // namespace
