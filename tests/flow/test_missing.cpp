// Level scripts with references left unset: one log line per missing field, nothing happens,
// nothing crashes.
#include "flow_support.h"
#include "platform/Collider.h"
#include "platform/JsonValue.h"
#include "platform/Rigidbody.h"

namespace {

using flowtest::FlowTest;

// The type name serves twice: it creates the component and it begins the expected log line.
struct MissingCase {
    const char* type;
    std::vector<const char*> fields;  // each logged once
};

// Found by GoogleTest through the namespace; failures then print the type name instead of the raw
// bytes of the struct.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.type; }

class FlowMissing : public FlowTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(FlowMissing, LogsEachFieldOnceAndStaysIdle) {
    const MissingCase& c = GetParam();
    pf::GameObject* z = w.object("Zone");
    auto* box = z->addComponent<pf::BoxCollider>();
    // The body starts inside this trigger and is later moved away, so both the entering and the
    // leaving side of a script get their chance to run with unset references.
    box->isTrigger = true;
    box->size = {2, 2, 2};
    ASSERT_NE(z->addComponent(c.type), nullptr);
    pf::GameObject* b = w.object("Body");
    // The reference turns false once the object is destroyed, which a plain pointer could not
    // show.
    pf::Ref<pf::GameObject> body = b;
    auto* rb = b->addComponent<pf::Rigidbody>();
    // Kinematic and without gravity, the body stays where it is put, so only setPosition takes it
    // out of the zone.
    rb->isKinematic = true;
    rb->useGravity = false;
    b->addComponent<pf::BoxCollider>();
    w.frames(4);
    // Far outside the box, whose size is 2, so the contact ends.
    b->transform().setPosition({30, 0, 0});
    w.frames(2);
    // For the type level the line reads: level on "/Zone": levelSelect is not set. The count must
    // be exactly 1 after six frames, so a script that logs in each frame fails.
    for (const char* f : c.fields)
        EXPECT_EQ(logged(std::string(c.type) + " on \"/Zone\": " + f + " is not set"), 1u) << f;
    EXPECT_TRUE(body) << "nothing removed";
    // The test loads no level itself, so any name here would come from the script.
    EXPECT_EQ(scenes().loadedLevelName(), "");
}

// The last argument names each test after its type, as in
// Flow/FlowMissing.LogsEachFieldOnceAndStaysIdle/centreg. Such names must be unique and made of
// letters and digits, so a type can be listed only once.
INSTANTIATE_TEST_SUITE_P(
    Flow, FlowMissing,
    ::testing::Values(MissingCase{"centreg", {"cpgone", "elgone"}}, MissingCase{"CrocodileC", {"crocop", "entp"}},
                      MissingCase{"waterC", {"cp", "ep", "entryp", "Centrep", "waterp"}},
                      MissingCase{"waterC1", {"waterp"}}, MissingCase{"poolguy", {"guyactive", "pooldis", "newkid3"}},
                      MissingCase{"poolguy1", {"guyactive"}}, MissingCase{"sliding", {"explosion"}},
                      MissingCase{"sliding1", {"explosion"}}, MissingCase{"flash", {"sink"}},
                      MissingCase{"loading", {"screenload"}}, MissingCase{"pause", {"pausecanvas"}},
                      MissingCase{"Petrol", {"petrolPoints"}}, MissingCase{"Petrol2", {"petrolPoints"}},
                      MissingCase{"jumper", {"anim"}}, MissingCase{"level", {"levelSelect"}},
                      MissingCase{"autolevel", {"levelSelect"}}),
    [](const ::testing::TestParamInfo<MissingCase>& i) { return std::string(i.param.type); });

TEST_F(FlowTest, UnknownEffectTemplateIsLoggedOnceAndNothingIsRemoved) {
    pf::GameObject* z = w.object("Slide");
    auto* box = z->addComponent<pf::BoxCollider>();
    box->isTrigger = true;
    box->size = {2, 2, 2};
    auto* s = z->addComponent("sliding");
    pf::ClassInfo const& ci = s->classInfo();
    ASSERT_NE(ci.findField("explosion"), nullptr);
    // Set through code: scene files refuse unknown template names already.
    struct Ctx : pf::ReadContext {
        // The field is read from a plain template name, so no scene object has to be found.
        pf::GameObject* findObject(std::string_view) override { return nullptr; }
    } ctx;
    // Written through the registered field before the first frame, so the script meets the bad
    // name as soon as it starts.
    ci.findField("explosion")->read(*s, "NoSuchEffect", ctx);
    pf::GameObject* b = w.object("Body");
    pf::Ref<pf::GameObject> body = b;
    auto* rb = b->addComponent<pf::Rigidbody>();
    rb->isKinematic = true;
    rb->useGravity = false;
    b->addComponent<pf::BoxCollider>();
    // Several frames of contact, so a repeated message would raise the count below above 1.
    w.frames(5);
    EXPECT_TRUE(body);
    EXPECT_EQ(logged("explosion names no template (\"NoSuchEffect\")"), 1u);
}

}  // namespace
