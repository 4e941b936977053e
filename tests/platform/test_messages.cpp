// Messages by name with several typed arguments, their source, and field usage flags.
#include <gtest/gtest.h>

#include "platform/ClassInfo.h"
#include "platform/Log.h"
#include "support/TestWorld.h"

namespace {

// Each handler stores what it was given in public fields, so a test can tell from the fields
// whether a message arrived and with which values.
class Receiver : public pf::Component {
public:
    float current = 0, maximum = 0;
    std::string who;
    pf::Vec3 where{0, 0, 0};
    pf::ViewId view;
    pf::PlayerHandle player;
    int plain = 0;
    float single = 0;
    pf::PlayerHandle lastSender;
    int stateField = 0;

    void SetHealth(float c, float m) {
        current = c;
        maximum = m;
    }
    void Place(const std::string& name, pf::Vec3 p, pf::ViewId v, pf::PlayerHandle h) {
        who = name;
        where = p;
        view = v;
        player = h;
    }
    void Ping() { ++plain; }
    void Scale(float s) { single = s; }
    // The source is not one of the message's arguments: senders pass only the float, and the
    // handler gets the source as an extra last parameter.
    void Damage(float d, const pf::MessageSource& from) {
        current -= d;
        lastSender = from.sender;
    }
    // Names and handlers are tied together here. A handler left out cannot be reached by name, and
    // the fields not listed, such as current, do not show up in field queries.
    static void describe(pf::ClassBuilder<Receiver>& c) {
        // No flags are given, so the field gets the default usage, which the FieldUsage test
        // expects to be UsageConfig.
        c.field("maximum", &Receiver::maximum);
        c.field("stateField", &Receiver::stateField, pf::UsageState | pf::UsageNetwork);
        c.message("SetHealth", &Receiver::SetHealth);
        c.message("Place", &Receiver::Place);
        c.message("Ping", &Receiver::Ping);
        c.message("Scale", &Receiver::Scale);
        c.remote("Damage", &Receiver::Damage, pf::CallerRule::OwnerOrServer);
    }
};

// A Receiver on a new object, its class registered so messages by name reach it.
Receiver* addReceiver(wpt::TestWorld& w) {
    // This runs again for each new world, so the same class is registered many times under one
    // name within the process.
    pf::registerClass<Receiver>("Receiver");
    return w.object()->addComponent<Receiver>();
}

using pf::Value;

TEST(TypedMessages, SeveralArgumentsReachTheHandlerInOrder) {
    wpt::TestWorld w;
    auto* r = addReceiver(w);
    std::vector<Value> health{Value(5.f), Value(10)};  // an int passes as a float
    // The result is the number of handlers that took the message: 1 here, and 0 when the arguments
    // are refused.
    EXPECT_EQ(r->gameObject().sendMessageArgs("SetHealth", health), 1);
    EXPECT_FLOAT_EQ(r->current, 5);
    EXPECT_FLOAT_EQ(r->maximum, 10);

    // Four different kinds in one call would expose arguments that were swapped or converted
    // wrongly on the way.
    std::vector<Value> place{Value(std::string("ship")), Value(pf::Vec3(1, 2, 3)), Value(pf::ViewId{42}),
                             Value(pf::PlayerHandle{3})};
    r->gameObject().sendMessageArgs("Place", place);
    EXPECT_EQ(r->who, "ship");
    EXPECT_EQ(r->where, pf::Vec3(1, 2, 3));
    EXPECT_EQ(r->view.value, 42u);
    EXPECT_EQ(r->player.id, 3);

    const pf::MessageInfo* m = r->classInfo().findMessage("Place");
    ASSERT_NE(m, nullptr);
    // The kinds follow the handler's parameters in order, and a const std::string& counts as a
    // plain String.
    EXPECT_EQ(m->args, (std::vector<pf::ValueType>{pf::ValueType::String, pf::ValueType::Vec3, pf::ValueType::ViewId,
                                                   pf::ValueType::Player}));
    EXPECT_FALSE(m->remote);
}

TEST(TypedMessages, WrongCountOrKindIsRefusedWithAnError) {
    struct Case {
        const char* name;
        std::vector<Value> args;
        const char* logged;
    };
    const Case cases[] = {
        {"too few", {Value(5.f)}, "it takes 2 arguments, given (float)"},
        {"too many", {Value(5.f), Value(1.f), Value(2.f)}, "it takes 2 arguments, given (float, float, float)"},
        {"wrong kind", {Value(5.f), Value(std::string("x"))}, "it takes 2 arguments, given (float, string)"},
        {"none", {}, "it takes 2 arguments, given ()"},
    };
    for (const auto& c : cases) {
        // A fresh world and receiver for each case keep current at 0, so one case cannot hide a
        // change made by another.
        wpt::TestWorld w;
        auto* r = addReceiver(w);
        EXPECT_EQ(r->gameObject().sendMessageArgs("SetHealth", c.args), 0) << c.name;
        // The first argument is valid in three of the cases, yet nothing may be stored: a call is
        // refused as a whole before the handler runs.
        EXPECT_FLOAT_EQ(r->current, 0) << c.name;
        EXPECT_TRUE(pf::log::contains(std::string("Failed to call function SetHealth of class Receiver: ") + c.logged))
            << c.name;
    }
}

TEST(TypedMessages, ZeroAndOneArgumentMessagesKeepTheirOldForm) {
    wpt::TestWorld w;
    auto* r = addReceiver(w);
    r->gameObject().sendMessage("Ping");
    r->gameObject().sendMessage("Ping", 7);  // a handler without arguments ignores the value
    EXPECT_EQ(r->plain, 2);
    r->gameObject().sendMessage("Scale", 2);
    EXPECT_FLOAT_EQ(r->single, 2);
    // Unlike Ping, Scale needs its value, so sending none is an error that names the missing
    // argument.
    r->gameObject().sendMessage("Scale");
    EXPECT_TRUE(pf::log::contains("Failed to call function Scale of class Receiver: the argument is none"));
    // The single value is not padded with a default for the second parameter. The call is refused,
    // and current stays 0.
    r->gameObject().sendMessage("SetHealth", 3.f);  // one value for a two-argument handler
    EXPECT_FLOAT_EQ(r->current, 0);
}

TEST(TypedMessages, ARemoteHandlerSeesItsSourceAndDeclaresItsCallers) {
    wpt::TestWorld w;
    auto* r = addReceiver(w);
    r->current = 10;
    std::vector<Value> args{Value(4.f)};
    // The source travels beside the arguments, so the test can play a remote sender without any
    // network.
    pf::MessageSource src;
    src.sender = pf::PlayerHandle{2};
    src.remote = true;
    r->gameObject().sendMessageArgs("Damage", args, src);
    // 10 minus the 4 sent leaves 6, so the handler ran once.
    EXPECT_FLOAT_EQ(r->current, 6);
    EXPECT_EQ(r->lastSender.id, 2);
    const pf::MessageInfo* m = r->classInfo().findMessage("Damage");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->remote);
    EXPECT_EQ(m->from, pf::CallerRule::OwnerOrServer);
    EXPECT_EQ(m->args, std::vector<pf::ValueType>{pf::ValueType::Float});
    // An int is accepted where a float is wanted, but a bool is not, and neither is an empty list.
    EXPECT_TRUE(m->accepts(std::vector<Value>{Value(3)}));
    EXPECT_FALSE(m->accepts(std::vector<Value>{Value(true)}));
    EXPECT_FALSE(m->accepts(std::vector<Value>{}));
}

TEST(FieldUsage, FieldsSayWhatTheyAreFor) {
    pf::registerClass<Receiver>("Receiver");
    const pf::ClassInfo* info = pf::classes::find("Receiver");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->findField("maximum")->usage, uint32_t(pf::UsageConfig));
    EXPECT_EQ(info->findField("stateField")->usage, uint32_t(pf::UsageState | pf::UsageNetwork));
    // A field is found by any one of its flags: stateField carries two and still matches
    // UsageNetwork alone.
    auto net = info->fieldsWith(pf::UsageNetwork);
    ASSERT_EQ(net.size(), 1u);
    EXPECT_EQ(net[0]->name, "stateField");
    // Only maximum matches, as stateField was given explicit flags that replace the default
    // instead of adding to it.
    EXPECT_EQ(info->fieldsWith(pf::UsageConfig).size(), 1u);
}

}  // namespace
