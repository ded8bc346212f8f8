// Scene and template files: building, nesting, overrides, references, load errors, writing.
#include <fstream>
#include <gtest/gtest.h>

#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "support/LogCapture.h"
#include "support/Probe.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Has one field for each kind of value these tests read from files: numbers, a string, a vector, a
// colour, lists, and references to objects and to another component. The fixture registers them
// under the names the files use. awakeCount is left unregistered, so a file cannot set it and the
// writer does not see it.
struct Widget : Component {
    int count = 0;
    float speed = 0;
    std::string text;
    Vec3 offset{0};
    Color tint;
    std::vector<int> ids;
    // A handle compares equal to nullptr once its object is destroyed, and also when the file
    // gives null.
    Handle<GameObject> target;
    std::vector<Handle<GameObject>> targets;
    Handle<Widget> peer;
    int awakeCount = 0;
    void Awake() override { ++awakeCount; }
};

// Holds what a loader or World needs, the files on disk and the registry of component types, while
// each test makes its own World. That world is a local of the test, so it is gone before these
// members are destroyed.
struct SceneFileTest : ::testing::Test {
    testsupport::TempDir dir;
    AssetReader assets{dir.Path()};
    ComponentRegistry registry;
    testsupport::Journal journal;

    SceneFileTest() {
        registry.Add<Widget>("Widget")
            .Field("count", &Widget::count)
            .Field("speed", &Widget::speed)
            .Field("text", &Widget::text)
            .Field("offset", &Widget::offset)
            .Field("tint", &Widget::tint)
            .Field("ids", &Widget::ids)
            .Field("target", &Widget::target)
            .Field("targets", &Widget::targets)
            .Field("peer", &Widget::peer);
        // Registered without fields, so a key such as "label" on a Probe in a file is an error.
        registry.Add<testsupport::Probe>("Probe");
        // Probes report to the journal through a static pointer, so it has to be set before the
        // first hook runs.
        testsupport::Probe::journal = &journal;
        // Files give layers by name, so "UI" has to be defined before a template using it is
        // loaded.
        Layers::Define(5, "UI");
        // The template that other files nest. Its reference "Row/Label" starts with the name of
        // the template's own root.
        Write("model/Row.json", R"({"objects": [{"name": "Row", "components": [{"type": "Widget", "count": 1,
            "target": "Row/Label"}], "children": [{"name": "Label", "components": [{"type": "Widget", "text": "row"}]}]}]})");
    }
    // The static pointer outlives the fixture; without the reset it would point at a destroyed
    // journal.
    ~SceneFileTest() override { testsupport::Probe::journal = nullptr; }

    // Writing a file that already exists replaces its content, which the scene switch test uses to
    // correct a refused scene.
    void Write(const std::string& file, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(dir.File(file)).parent_path());
        std::ofstream(dir.File(file)) << text;
    }
};

TEST_F(SceneFileTest, NestedTemplatesWithOverridesAndReferences) {
    // First uses both ways of changing an instance. Its own components entry sets fields on the
    // Widget that the template brings, while "overrides" reaches the Label below it by path.
    // Second refers to "List/First", a path through the outer file's names.
    Write("ui/List.json", R"({"objects": [{"name": "List", "layer": "UI", "children": [
        {"name": "First", "template": "model/Row", "position": [1, 2, 3],
         "components": [{"type": "Widget", "count": 7, "tint": "#FF000080"}],
         "overrides": {"Label": {"active": false, "components": [{"type": "Widget", "text": "first"}]}}},
        {"name": "Second", "template": "model/Row",
         "components": [{"type": "Widget", "peer": "List/First", "ids": [3, 1, 2]}]}]}]})");
    World world(assets, registry);
    GameObject* list = world.Instantiate("ui/List");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Layer(), 5);
    GameObject& first = list->transform().Find("First")->gameObject();
    GameObject& second = list->transform().Find("Second")->gameObject();
    auto* w1 = first.GetComponent<Widget>();
    auto* w2 = second.GetComponent<Widget>();
    EXPECT_EQ(first.Components().size(), 1u) << "an override sets fields, it does not add a component";
    EXPECT_EQ(w1->count, 7);
    EXPECT_EQ(w2->count, 1) << "template value kept where not overridden";
    EXPECT_FLOAT_EQ(w1->tint.r, 1.0f);
    // The last two hex digits of #FF000080 are the alpha: 0x80 is 128, so 128 / 255.
    EXPECT_NEAR(w1->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(first.transform().LocalPosition(), Vec3(1, 2, 3));
    // References inside a template point into its own instance.
    EXPECT_EQ(w1->target.Get(), &first.transform().Find("Label")->gameObject());
    // The template says "Row/Label" although this instance is named Second, so the path is
    // resolved against the template's own names and then lands in this instance.
    EXPECT_EQ(w2->target.Get(), &second.transform().Find("Label")->gameObject());
    EXPECT_EQ(w2->peer.Get(), w1);
    // Lists keep the order of the file and are not sorted.
    EXPECT_EQ(w2->ids, (std::vector<int>{3, 1, 2}));
    EXPECT_FALSE(first.transform().Find("Label")->gameObject().ActiveSelf());
    EXPECT_EQ(first.transform().Find("Label")->gameObject().GetComponent<Widget>()->text, "first");
    EXPECT_EQ(second.transform().Find("Label")->gameObject().GetComponent<Widget>()->text, "row");
    EXPECT_EQ(w1->awakeCount, 1) << "creation hooks ran inside Instantiate";
    EXPECT_EQ(first.transform().Find("Label")->gameObject().GetComponent<Widget>()->awakeCount, 0)
        << "inactive objects wait for activation";
}

// One object with `levels` objects nested inside it, each the only child of the one above.
std::string Nested(int levels) {
    std::string text = R"({"objects": [{"name": "A")";
    // Each level opens an object and leaves it open, and the next loop closes as many. Nested(1)
    // gives {"objects": [{"name": "A", "children": [{"name": "A"}]}]}.
    for (int i = 0; i < levels; ++i) text += R"(, "children": [{"name": "A")";
    for (int i = 0; i < levels; ++i) text += "}]";
    return text + "}]}";
}
// The place of the object that many levels down: NestedPath(2) is
// /objects/0/children/0/children/0.
std::string NestedPath(int levels) {
    std::string path = "/objects/0";
    for (int i = 0; i < levels; ++i) path += "/children/0";
    return path;
}

TEST_F(SceneFileTest, FaultsNameTheFileThePlaceAndTheProblemAndBuildNothing) {
    struct Case {
        // Also the file name under model/, so names have to be unique. The self-template case
        // relies on this to name itself.
        const char* name;
        std::string text;
        // Keys and list indices from the top of the file, counted from 0:
        // /objects/0/components/1/count is the count of the second component.
        std::string where;
        std::string problem;
    };
    // In the deep cases the outermost object is at JSON level 3 and each child adds two, a list
    // and an object. Child 126 is at level 255, its list at 256, and child 127 at 257 is the first
    // past the bound. The deep-objects case stays below that at 3 + 2 * 69 = 141, so the loader's
    // own bound of 64 objects stops it. In the number cases, 1e999 does not fit a double, while
    // 1e39 does but is too large for a float.
    const std::vector<Case> cases = {
        {"syntax", R"({"objects": [ {"name": "A",, } ]})", "/objects/0", "JSON syntax error"},
        {"no-objects", R"({"items": []})", "/items", "unknown key"},
        {"unknown-type", R"({"objects": [{"components": [{"type": "Nope"}]}]})", "/objects/0/components/0/type",
         "unknown component type \"Nope\""},
        {"unknown-field", R"({"objects": [{"components": [{"type": "Widget", "colour": 1}]}]})",
         "/objects/0/components/0/colour", "unknown field \"colour\" of Widget"},
        {"wrong-type", R"({"objects": [{"components": [{"type": "Widget", "count": "many"}]}]})",
         "/objects/0/components/0/count", "expected an integer"},
        // Faults after components with and without fields, and in a child, name their own place.
        {"later-component", R"({"objects": [{"components": [{"type": "Widget"}, {"type": "Widget", "count": 1}],
          "children": [{"components": [{"type": "Widget", "enabled": true, "count": 2}, {"type": "Widget", "count": "x"}]}]}]})",
         "/objects/0/children/0/components/1/count", "expected an integer"},
        {"enabled-not-bool", R"({"objects": [{"components": [{"type": "Widget", "count": 1}, {"type": "Widget", "enabled": 1}]}]})",
         "/objects/0/components/1/enabled", "expected true or false"},
        // A fault inside a list names the element; the next field is placed afresh after it.
        {"list-element", R"({"objects": [{"components": [{"type": "Widget", "ids": [1, "x"]}]}]})",
         "/objects/0/components/0/ids/1", "expected an integer"},
        {"after-list", R"({"objects": [{"components": [{"type": "Widget", "ids": [1, 2], "text": 3}]}]})",
         "/objects/0/components/0/text", "expected a string"},
        {"broken-ref", R"({"objects": [{"name": "A", "components": [{"type": "Widget", "target": "A/Gone"}]}]})",
         "/objects/0/components/0/target", "broken reference: no object at \"A/Gone\""},
        {"ref-wrong-kind", R"({"objects": [{"name": "A", "children": [{"name": "B"}],
          "components": [{"type": "Widget", "peer": "A/B"}]}]})", "/objects/0/components/0/peer", "no component"},
        {"missing-template", R"({"objects": [{"template": "model/Gone"}]})", "/objects/0/template", "cannot open"},
        {"self-template", R"({"objects": [{"template": "model/self-template"}]})", "/objects/0/template",
         "contains itself"},
        // Keys that look like object keys are still unknown, and a key is checked before any value.
        {"near-key", R"({"objects": [{"nmae": "A"}]})", "/objects/0/nmae", "unknown key \"nmae\""},
        {"short-key", R"({"objects": [{"child": []}]})", "/objects/0/child", "unknown key \"child\""},
        {"empty-key", R"({"objects": [{"": 1}]})", "/objects/0/", "unknown key \"\""},
        {"key-before-value", R"({"objects": [{"layer": "Lava", "templates": "x"}]})", "/objects/0/templates",
         "unknown key \"templates\""},
        {"bad-layer", R"({"objects": [{"layer": "Lava"}]})", "/objects/0/layer", "unknown layer"},
        {"layer-past-last", R"({"objects": [{"layer": 32}]})", "/objects/0/layer", "layer outside 0..31"},
        {"bad-override", R"({"objects": [{"template": "model/Row", "overrides": {"Nope": {}}}]})",
         "/objects/0/overrides/Nope", "no object at path"},
        {"two-roots", R"({"objects": [{"name": "A"}, {"name": "B"}]})", "/objects", "exactly one object"},
        {"beyond-double", R"({"objects": [{"name": "A", "position": [0, 1e999, 0]}]})", "/objects/0/position/1",
         "number 1e999 is outside the range of a double"},
        {"beyond-float", R"({"objects": [{"position": [1e39, 0, 0]}]})", "/objects/0/position",
         "outside the range of a float"},
        {"field-beyond-float", R"({"objects": [{"components": [{"type": "Widget", "speed": -1e39}]}]})",
         "/objects/0/components/0/speed", "outside the range of a float"},
        // The parser stops at its depth bound; the loader's own bound holds for shallower JSON.
        {"deep-json", Nested(10000), NestedPath(127), "nested deeper than 256 levels"},
        {"deeper-json", Nested(100000), NestedPath(127), "nested deeper than 256 levels"},
        {"deep-objects", Nested(SceneLoader::kMaxObjectDepth + 5), NestedPath(SceneLoader::kMaxObjectDepth),
         "objects nested deeper than 64 levels"},
    };
    // One world serves all the cases, so an object left behind by a failed load would also show in
    // the root count of later cases.
    World world(assets, registry);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string("model/") + c.name + ".json";
        Write(file, c.text);
        // Calling a loader directly gives the error with its parts separate; the world turns the
        // same fault into a log line.
        SceneLoader loader(assets, registry);
        try {
            loader.BuildTemplate(std::string("model/") + c.name);
            ADD_FAILURE() << "expected a load error";
        } catch (const LoadError& e) {
            // The file is the one that holds the fault. For missing-template that is the file
            // asking for model/Gone, not model/Gone itself.
            EXPECT_EQ(e.file, file);
            EXPECT_EQ(e.where, c.where);
            EXPECT_NE(e.problem.find(c.problem), std::string::npos) << e.what();
        }
        // Through the world: an error line, nullptr, and no object left behind.
        const auto before = detail::LiveObjectCount();
        testsupport::LogCapture log;
        EXPECT_EQ(world.Instantiate(std::string("model/") + c.name), nullptr);
        // Compared with the count from just before, because objects alive elsewhere would also be
        // counted. An equal count means that a partly built tree was freed.
        EXPECT_EQ(detail::LiveObjectCount(), before);
        EXPECT_EQ(log.CountLevel('E'), 1);
        EXPECT_EQ(world.ActiveScene().RootCount(), 0u);
    }
}

// A reference list set by two entries of one instance: the later, longer list wins whole,
// and no reference of the first is written into the storage the second read replaced.
TEST_F(SceneFileTest, ReferenceListSetTwiceOnAnInstanceKeepsTheLaterList) {
    Write("model/End.json", R"({"objects": [{"name": "End", "components": [{"type": "Widget"}],
        "children": [{"name": "A"}, {"name": "B"}, {"name": "C"}]}]})");
    // Both entries name the same type, so the second sets fields on the Widget the first one used
    // instead of adding another. The lists have one and four elements, so the second read needs
    // more storage than the first.
    Write("model/Course.json", R"({"objects": [{"name": "Course", "children": [{"name": "End", "template": "model/End",
        "components": [{"type": "Widget", "targets": ["Course/End/A"], "target": "Course/End/A"},
                       {"type": "Widget", "targets": ["Course/End/C", "Course/End/B", "Course/End/A", null],
                        "target": "Course/End/B"}]}]}]})");
    World world(assets, registry);
    GameObject* course = world.Instantiate("model/Course");
    ASSERT_NE(course, nullptr);
    Transform& end = *course->transform().Find("End");
    auto* widget = end.gameObject().GetComponent<Widget>();
    ASSERT_EQ(end.gameObject().Components().size(), 1u);
    // The checks below index up to 3, so a shorter list has to end the test here.
    ASSERT_EQ(widget->targets.size(), 4u);
    EXPECT_EQ(widget->targets[0].Get(), &end.Find("C")->gameObject());
    EXPECT_EQ(widget->targets[1].Get(), &end.Find("B")->gameObject());
    EXPECT_EQ(widget->targets[2].Get(), &end.Find("A")->gameObject());
    // A null in the list keeps its place as an empty handle; the list is not shortened.
    EXPECT_EQ(widget->targets[3], nullptr);
    EXPECT_EQ(widget->target.Get(), &end.Find("B")->gameObject());
}

TEST_F(SceneFileTest, SceneLoadSwitchesAfterTheFrameAndRunsHooksThen) {
    Write("scenes/level.json", R"({"objects": [{"name": "Boot", "components": [{"type": "Probe", "label": "x"}]}]})");
    // "label" is not a registered field: the scene is refused, and the open scene stays.
    World world(assets, registry);
    testsupport::LogCapture log;
    // A refused scene leaves no trace but the log line, so the world can go on to load a corrected
    // file under the same name.
    EXPECT_FALSE(world.LoadScene("level"));
    EXPECT_TRUE(log.ContainsPrefix("[E] Cannot load scene \"level\": scenes/level.json: /objects/0/components/0/label"));

    Write("scenes/level.json", R"({"objects": [{"name": "Boot", "components": [{"type": "Probe"}]}]})");
    // The file has changed under the same name, so what the loader keeps from earlier reads has to
    // be dropped before the next load.
    world.Loader().ClearCache();
    GameObject* old = world.CreateObject("old");
    Handle<GameObject> hOld = old;
    // The argument is the label that the journal puts before hook names, as in "old.OnDestroy".
    // The Probe built from the scene file is logged as "probe".
    auto* starter = old->AddComponent<testsupport::Probe>("old");
    bool loaded = false;
    starter->onUpdate = [&](testsupport::Probe&) {
        if (loaded) return;
        // Inside a step, true means that the scene was accepted; the switch itself waits until the
        // frame's updates are done.
        loaded = world.LoadScene("level");
        EXPECT_TRUE(loaded);
        EXPECT_EQ(journal.Count("probe.Awake"), 0) << "nothing of the new scene exists during the frame";
        EXPECT_NE(world.ActiveScene().FindObject("old"), nullptr);
    };
    world.Step(1 / 60.f);
    // Shows that the old scene was destroyed within the same Step, not at the start of the next.
    EXPECT_EQ(hOld, nullptr);
    EXPECT_EQ(journal.Count("old.OnDestroy"), 1);
    EXPECT_EQ(journal.Count("probe.Awake"), 1);
    EXPECT_EQ(world.ActiveScene().Name(), "level");
    world.Step(1 / 60.f);
    // Awake ran as part of the switch, while Start waits for the first step of the new scene.
    EXPECT_EQ(journal.Count("probe.Start"), 1);
}

// A drawing system: notes when the world calls it, and what it finds when it draws.
struct Painter : WorldSystem {
    std::vector<std::string> calls;
    // Lets OnDraw tell whether the destroyed object still exists without touching it.
    Handle<GameObject> doomed;
    std::string sceneDrawn;
    bool doomedDrawn = false;
    void OnInput(World&) override { calls.push_back("input"); }
    void OnLayout(World&) override { calls.push_back("layout"); }
    void OnDraw(World& world) override {
        calls.push_back("draw");
        sceneDrawn = world.ActiveScene().Name();
        doomedDrawn = doomed != nullptr;
    }
};

TEST_F(SceneFileTest, DrawShowsTheFrameOutcomeAndNeverRunsInsideTheStep) {
    Write("scenes/next.json", R"({"objects": [{"name": "Sky"}]})");
    World world(assets, registry);
    Painter painter;
    // The world is given a pointer to a local object, so painter has to stay alive until
    // RemoveSystem.
    world.AddSystem(&painter);
    GameObject* old = world.CreateObject("old");
    painter.doomed = old;
    // The hook asks for both deferred actions in one frame, destroying its own object and
    // switching the scene. The checks after the step then show that drawing sees the outcome of
    // both.
    old->AddComponent<testsupport::Probe>("old")->onUpdate = [&](testsupport::Probe& self) {
        world.Destroy(&self.gameObject());
        EXPECT_TRUE(world.LoadScene("next"));
    };
    world.Step(1 / 60.f);
    EXPECT_EQ(painter.calls, (std::vector<std::string>{"input"})) << "a step only simulates";
    world.Draw();
    // Layout and draw both run from Draw, in that order, so positions are settled before anything
    // is painted.
    EXPECT_EQ(painter.calls, (std::vector<std::string>{"input", "layout", "draw"}));
    EXPECT_EQ(painter.sceneDrawn, "next") << "drawn after the scene switch";
    EXPECT_FALSE(painter.doomedDrawn) << "drawn after the destroyed objects are gone";
    // painter is declared after world and so is destroyed first; without this call the world would
    // be left with a pointer to a dead object.
    world.RemoveSystem(&painter);
}

TEST_F(SceneFileTest, WrittenObjectsReadBackTheSame) {
    // A refers to B, which comes later in the file, and B refers back to A, so references can be
    // resolved only once both objects exist.
    Write("ui/Pair.json", R"({"objects": [{"name": "Pair", "tag": "Road", "rotation": [0, 90, 0], "children": [
        {"name": "A", "scale": [2, 2, 2], "components": [{"type": "Widget", "count": 3, "text": "好", "ids": [1],
          "target": "Pair/B", "offset": [0.5, 0, -1]}]},
        {"name": "B", "active": false, "components": [{"type": "Widget", "enabled": false, "peer": "Pair/A"}]}]}]})");
    SceneLoader loader(assets, registry);
    auto root = loader.BuildTemplate("ui/Pair");
    // Writing takes plain pointers and leaves ownership with root.
    const Json written = WriteObjects({root.get()}, registry);
    auto again = loader.BuildJson(written, "written");
    ASSERT_EQ(again.size(), 1u);
    // Comparing the two written forms covers the whole tree at once, without naming single fields.
    EXPECT_EQ(WriteObjects({again[0].get()}, registry), written);
    // A value that the writer drops would be missing from both written forms and pass unnoticed,
    // so a text outside ASCII and a reference are also checked on the rebuilt object.
    auto* a = again[0]->transform().Find("A")->gameObject().GetComponent<Widget>();
    EXPECT_EQ(a->text, "好");
    // The first tree is still alive, so this also shows that the reference leads to the new B and
    // not to the one in root.
    EXPECT_EQ(a->target.Get(), &again[0]->transform().Find("B")->gameObject());
}

} // namespace
