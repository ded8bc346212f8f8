/*
 * Turns a JSON document into a tree of GameObjects, and writes live objects back in the same form.
 * Building has two stages: BuildObject, ApplyEntry and ApplyComponents call each other to create
 * the objects and components while queueing component fields, then ReadFields decodes the queue,
 * when paths to objects can be resolved. A template is built as a complete file first, fields
 * included, and the entry naming it is applied on top. Each file under construction has its own
 * Context; the parse cache, the templates in progress and the depth count belong to the loader, so
 * nested builds share them.
 */
#include "engine/data/SceneLoader.h"

#include <algorithm>

#include "engine/base/Text.h"
#include "engine/data/JsonParse.h"
#include "engine/scene/Layers.h"

namespace engine {

namespace {

// A field value waiting for the file's objects to exist. Its place in the file is kept as
// its component's place and its key, joined only when the value is read: a build meets
// thousands of fields.
struct PendingField {
    // Not owned: the object tree under construction holds the component, so that tree has to live
    // until ReadFields has run.
    Component* component;
    const FieldInfo* field;
    const Json* value;      // inside the document, which outlives the build
    const std::string* key; // the value's key, inside the document too
    // An index and not a view, because the places and their text still grow, and may move, while
    // fields are being queued.
    std::size_t place;      // index into the context's component places
};

// Where a component entry is in the file: a stretch of the context's place text.
struct Place {
    std::size_t start, length;
};

// The keys an object entry may hold, in the order ApplyEntry applies them.
enum ObjectKey { kName, kTag, kLayer, kPosition, kRotation, kScale, kComponents, kChildren, kOverrides, kActive, kKeyCount };
// Must stay in step with ObjectKey, which indexes it. ReadingAt keeps views of these names, which
// is fine because they are constants.
constexpr std::string_view kObjectKeyNames[kKeyCount] = {"name",  "tag",        "layer",    "position",  "rotation",
                                                "scale", "components", "children", "overrides", "active"};

// The object key `key` is, or -1 ("template" is read by BuildObject and counts as known).
// Every key of every object passes here, so the first letter picks the one name to compare.
int ObjectKeyOf(const std::string& key) {
    auto is = [&](int k) { return key == kObjectKeyNames[k] ? k : -1; };
    if (key.empty()) return -1;
    switch (key[0]) {
    case 'n': return is(kName);
    // kKeyCount marks a key that is known but has no slot: ApplyEntry neither refuses it nor
    // stores its value.
    case 't': return key == std::string_view("template") ? kKeyCount : is(kTag);
    case 'l': return is(kLayer);
    case 'p': return is(kPosition);
    case 'r': return is(kRotation);
    case 's': return is(kScale);
    // "children" has 8 letters and "components" 10, so the length picks the candidate; the full
    // comparison still turns away any other word in c.
    case 'c': return key.size() == 8 ? is(kChildren) : is(kComponents);
    case 'o': return is(kOverrides);
    case 'a': return is(kActive);
    default: return -1;
    }
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

} // namespace

// The FieldReader handed to the codecs while one file is built. It holds the queue of waiting
// fields and knows the place of the value being read, so a codec can report a fault without being
// told where it is.
struct SceneLoader::Context final : FieldReader {
    std::string file;
    std::vector<GameObject*> rootList;
    std::vector<PendingField> fields;
    // The places of the components whose fields wait in `fields`, kept end to end in one text:
    // a build meets thousands of components.
    std::string placeText;
    std::vector<Place> places;
    // While this is null, Resolve reports any path as a broken reference.
    const std::vector<GameObject*>* roots = nullptr; // set once the file's objects exist

    // Ready for a new file, keeping the room of the last one's lists.
    void Reset(const std::string& fileName) {
        file.assign(fileName);
        rootList.clear();
        fields.clear();
        places.clear();
        placeText.clear();
        // A build that threw leaves its lists filled and this pointer set, so the clean start is
        // made here and does not depend on how the last build ended.
        roots = nullptr;
        _stepCount = 0;
        _placed = false;
    }

    // The place of the value being read is its parent's place, its key and the steps taken
    // inside it, joined only when a fault names it: most values are read without one.
    void ReadingAt(std::string_view parent, std::string_view key) {
        // Both are views: the caller's texts must stay alive and unmoved until the value has been
        // read.
        _parent = parent;
        _key = key;
        _stepCount = 0;
        _placed = true;
    }

    // With parent "/objects/0", key "position" and one entered step "1", the place reads
    // "/objects/0/position/1". Before the first ReadingAt there is no place, and the fault names
    // the file alone.
    [[noreturn]] void Fail(const std::string& what) const override {
        if (!_placed) throw LoadError(file, "", what);
        std::string where = Cat(_parent, "/", _key);
        for (std::size_t i = 0; i < _stepCount; ++i) where.append("/").append(_steps[i]);
        throw LoadError(file, where, what);
    }
    // The steps' texts keep their room from one value to the next.
    void Enter(const std::string& step) override {
        // The list only grows; entries from _stepCount on are leftovers whose room is used again.
        if (_stepCount == _steps.size()) _steps.emplace_back();
        _steps[_stepCount++].assign(step);
    }
    // Each call needs an Enter before it: the count is unsigned and would wrap below zero.
    void Leave() override { --_stepCount; }
    // For faults in the document's structure, where the caller knows the whole place; what
    // ReadingAt recorded plays no part.
    [[noreturn]] void FailAt(const std::string& at, const std::string& what) const { throw LoadError(file, at, what); }
    GameObject& Resolve(const std::string& path) override {
        GameObject* target = roots ? ResolveObjectPath(*roots, path) : nullptr;
        if (!target) Fail("broken reference: no object at " + Quote(path));
        return *target;
    }

private:
    std::string_view _parent, _key;
    std::vector<std::string> _steps;
    std::size_t _stepCount = 0;
    bool _placed = false; // a value is being read
};

SceneLoader::SceneLoader(const AssetReader& assets, const ComponentRegistry& registry)
    : _assets(assets), _registry(registry) {}

// Defined here because _contexts owns Context objects, and deleting them needs the complete type.
SceneLoader::~SceneLoader() = default;

// A document enters the cache only after its path was accepted and its text parsed, so a hit needs
// no check, and a file that failed is read anew on the next request.
std::shared_ptr<const Json> SceneLoader::Parse(const std::string& file) {
    if (auto it = _cache.find(file); it != _cache.end()) return it->second;
    std::string error;
    if (!AssetReader::IsSafeRelativePath(file)) throw LoadError(file, "", "not a safe asset path");
    auto text = _assets.ReadText(file, &error);
    if (!text) throw LoadError(file, "", error);
    auto parsed = std::make_shared<const Json>(ParseJsonFile(*text, file));
    _cache[file] = parsed;
    return parsed;
}

std::vector<std::unique_ptr<GameObject>> SceneLoader::BuildFile(const std::string& file) {
    // This pointer keeps the document alive for the whole build: the queued fields point into it,
    // and templates built meanwhile add to the cache.
    auto document = Parse(file);
    return BuildDocument(*document, file);
}

// `file` only names the document in messages. The document has to outlive the call but not the
// objects, since the queued pointers are used up before it returns.
std::vector<std::unique_ptr<GameObject>> SceneLoader::BuildJson(const Json& document, const std::string& file) {
    return BuildDocument(document, file);
}

std::unique_ptr<GameObject> SceneLoader::BuildTemplate(const std::string& resourcePath) {
    const std::string file = FileOfResource(resourcePath);
    // Catches cycles through several files: if A uses B and B uses A, building A puts A and then B
    // on the list, and the second request for A finds it there.
    for (const std::string* building : _inProgress)
        if (*building == file) throw LoadError(file, "", "the template contains itself");
    // The list holds the address of a local. `pop` is declared after `file` and so destroyed
    // before it, which takes the address off the list in time, also when the build throws.
    _inProgress.push_back(&file);
    struct Pop {
        std::vector<const std::string*>& v;
        ~Pop() { v.pop_back(); }
    } pop{_inProgress};
    auto roots = BuildFile(file);
    if (roots.size() != 1) throw LoadError(file, "/objects", Cat("a template holds exactly one object, found ", roots.size()));
    return std::move(roots.front());
}

std::vector<std::unique_ptr<GameObject>> SceneLoader::BuildDocument(const Json& document, const std::string& file) {
    // The contexts are used as a stack: a template met during a build takes the next one, so the
    // outer file's queue is left alone. They are held by pointer so that `ctx` stays valid when
    // the list grows.
    if (_contextsInUse == _contexts.size()) _contexts.push_back(std::make_unique<Context>());
    Context& ctx = *_contexts[_contextsInUse++];
    struct Release {
        std::size_t& inUse;
        ~Release() { --inUse; }
    } release{_contextsInUse};
    ctx.Reset(file);
    if (!document.is_object()) ctx.FailAt("", "the file must hold a JSON object with \"objects\"");
    for (auto it = document.begin(); it != document.end(); ++it)
        if (it.key() != std::string_view("objects")) ctx.FailAt("/" + it.key(), "unknown key " + Quote(it.key()));
    auto objects = document.find(std::string_view("objects"));
    if (objects == document.end() || !objects->is_array()) ctx.FailAt("/objects", "expected an array of objects");
    std::vector<std::unique_ptr<GameObject>> roots;
    for (std::size_t i = 0; i < objects->size(); ++i)
        roots.push_back(BuildObject((*objects)[i], ctx, Cat("/objects/", i)));
    // Runs after the last root is built, so a field of the first object may refer to the last.
    ReadFields(ctx, roots);
    return roots;
}

std::unique_ptr<GameObject> SceneLoader::BuildObject(const Json& entry, Context& ctx, const std::string& where) {
    if (!entry.is_object()) ctx.FailAt(where, "expected an object");
    std::unique_ptr<GameObject> object;
    bool isInstance = false;
    if (auto t = entry.find(std::string_view("template")); t != entry.end()) {
        if (!t->is_string()) ctx.FailAt(where + "/template", "expected a resource path");
        // The inner fault is wrapped, not passed on, so the message gives the place in this file
        // first and then the file and place inside the template.
        try {
            object = BuildTemplate(t->get<std::string>());
        } catch (const LoadError& inner) {
            ctx.FailAt(where + "/template", "in template " + Quote(t->get<std::string>()) + ": " + inner.what());
        }
        isInstance = true;
    } else {
        object = std::make_unique<GameObject>();
    }
    // A template's root was counted at this level while the template was built.
    if (_depth >= kMaxObjectDepth) ctx.FailAt(where, Cat("objects nested deeper than ", kMaxObjectDepth, " levels"));
    // The count belongs to the loader and not the context, so levels add up across nested
    // templates. It stays raised during ApplyEntry, where the children are built, and the guard
    // lowers it again if that throws.
    ++_depth;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{_depth};
    ApplyEntry(*object, entry, ctx, where, isInstance);
    return object;
}

// Serves new objects, template instances and the targets of overrides; the last two pass
// isInstance as true. The order of the steps below is fixed by the code, whatever the order of
// keys in the document.
void SceneLoader::ApplyEntry(GameObject& object, const Json& entry, Context& ctx, const std::string& where,
                             bool isInstance) {
    // One pass over the entry's keys finds each known value and the first unknown key.
    const Json* values[kKeyCount] = {};
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        const int key = ObjectKeyOf(it.key());
        if (key < 0) ctx.FailAt(where + "/" + it.key(), "unknown key " + Quote(it.key()));
        if (key < kKeyCount) values[key] = &*it;
    }
    // Returns whether the key was present; when it is absent the variable is left as it was, so
    // `v` may still hold the position when there is no scale, and must not be used then. The
    // variable's type picks the codec.
    auto read = [&](ObjectKey key, auto& value) {
        if (!values[key]) return false;
        ctx.ReadingAt(where, kObjectKeyNames[key]);
        FieldCodec<std::decay_t<decltype(value)>>::Read(*values[key], value, ctx);
        return true;
    };
    std::string text;
    // An instance without a name of its own keeps the one its template gave it.
    if (read(kName, text)) object.SetName(std::move(text));
    else if (!isInstance) object.SetName("GameObject");
    if (read(kTag, text)) object.SetTag(std::move(text));
    if (const Json* layerValue = values[kLayer]) {
        int layer = -1;
        if (layerValue->is_string()) {
            const std::string& name = layerValue->get_ref<const std::string&>();
            layer = Layers::NameToLayer(name);
            if (layer < 0) ctx.FailAt(where + "/layer", "unknown layer " + Quote(name));
        } else if (layerValue->is_number_integer()) {
            layer = layerValue->get<int>();
            if (!Layers::IsValid(layer)) ctx.FailAt(where + "/layer", Cat("layer outside 0..", Layers::kMax));
        } else {
            ctx.FailAt(where + "/layer", "expected a layer name or index");
        }
        object.SetLayer(layer);
    }
    Vec3 v;
    if (read(kPosition, v)) object.transform().SetLocalPosition(v);
    Quat q;
    if (read(kRotation, q)) object.transform().SetLocalRotation(q);
    if (read(kScale, v)) object.transform().SetLocalScale(v);

    if (const Json* components = values[kComponents])
        ApplyComponents(object, *components, ctx, where, isInstance);

    if (const Json* children = values[kChildren]) {
        if (!children->is_array()) ctx.FailAt(where + "/children", "expected an array of objects");
        // One text serves all children: it is cut back to ".../children/" and the next index
        // added, giving ".../children/0", then ".../children/1".
        std::string at = where + "/children/";
        const std::size_t prefix = at.size();
        for (std::size_t i = 0; i < children->size(); ++i) {
            at.resize(prefix);
            at += std::to_string(i);
            object.transform().AdoptChild(BuildObject((*children)[i], ctx, at));
        }
    }

    // Comes after the children, so a path can also reach a child that this same entry added.
    if (const Json* overrides = values[kOverrides]) {
        if (!isInstance) ctx.FailAt(where + "/overrides", "overrides are for template instances");
        if (!overrides->is_object()) ctx.FailAt(where + "/overrides", "expected an object of paths");
        for (auto o = overrides->begin(); o != overrides->end(); ++o) {
            const std::string at = where + "/overrides/" + o.key();
            Transform* target = object.transform().Find(o.key());
            if (!target) ctx.FailAt(at, "no object at path " + Quote(o.key()) + " inside the instance");
            if (o->is_object() && o->contains("template")) ctx.FailAt(at, "an override cannot replace the template");
            if (!o->is_object()) ctx.FailAt(at, "expected an object");
            // Passing true makes the target merge its components and keep its name, and lets it
            // hold overrides of its own, with paths starting from the target.
            ApplyEntry(target->gameObject(), *o, ctx, at, true);
        }
    }

    // Applied last, when components, children and overrides are in place.
    bool active = true;
    if (read(kActive, active)) object.SetActive(active);
}

// With `merge`, an entry changes the first component of its type and adds one only if there is
// none, so two entries of one type end up on the same component. Without it, each entry adds a
// component.
void SceneLoader::ApplyComponents(GameObject& object, const Json& list, Context& ctx, const std::string& where,
                                  bool merge) {
    // `where` is the object's place; the list's is its "components".
    std::string at = where + "/components";
    if (!list.is_array()) ctx.FailAt(at, "expected an array of components");
    at += '/';
    const std::size_t prefix = at.size();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& entry = list[i];
        at.resize(prefix);
        at += std::to_string(i);
        if (!entry.is_object()) ctx.FailAt(at, "expected an object with \"type\"");
        auto typeIt = entry.find(std::string_view("type"));
        if (typeIt == entry.end() || !typeIt->is_string()) ctx.FailAt(at + "/type", "expected a component type name");
        const std::string& typeName = typeIt->get_ref<const std::string&>();
        const ComponentType* type = _registry.Find(typeName);
        if (!type) ctx.FailAt(at + "/type", "unknown component type " + Quote(typeName));

        Component* component = nullptr;
        if (merge)
            for (const auto& existing : object.Components())
                if (existing->Type() == type) {
                    component = existing.get();
                    break;
                }
        if (!component) component = object.AddComponent(_registry.Create(*type));

        // The index this component's place will get. It is pushed only after the loop, and only if
        // a field was queued, so nothing else may add a place in between.
        const std::size_t place = ctx.places.size();
        bool hasFields = false;
        for (auto f = entry.begin(); f != entry.end(); ++f) {
            const std::string& key = f.key();
            if (key == std::string_view("type")) continue;
            // Takes effect at once, before any of the component's fields has been read.
            if (key == std::string_view("enabled")) {
                if (!f->is_boolean()) ctx.FailAt(at + "/" + key, "expected true or false");
                component->SetEnabled(f->get<bool>());
                continue;
            }
            const FieldInfo* field = type->FindField(key);
            if (!field) ctx.FailAt(at + "/" + key, "unknown field " + Quote(key) + " of " + typeName);
            ctx.fields.push_back({component, field, &*f, &key, place});
            hasFields = true;
        }
        if (hasFields) {
            // The start is the text's size before the append. With "/objects/0/components/0"
            // first, 23 characters long, the places run {0, 23}, then {23, 23} for
            // ".../components/1".
            ctx.places.push_back({ctx.placeText.size(), at.size()});
            ctx.placeText += at;
        }
    }
}

// The first step names a root and the rest is looked up below it: "Ship/Arm" looks for "Arm" under
// "Ship". If several roots share the name, a longer path tries each in turn until one has the
// rest, while a bare name gives the first.
GameObject* ResolveObjectPath(const std::vector<GameObject*>& roots, const std::string& path) {
    const std::size_t slash = path.find('/');
    const std::string_view first = std::string_view(path).substr(0, slash);
    for (GameObject* root : roots) {
        if (root->Name() != first) continue;
        if (slash == std::string::npos) return root;
        if (Transform* t = root->transform().Find(std::string_view(path).substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

// Decodes the queued fields. References resolve among this file's own roots only, so a field
// inside a template cannot reach objects of the file that uses it.
void SceneLoader::ReadFields(Context& ctx, const std::vector<std::unique_ptr<GameObject>>& roots) {
    for (const auto& r : roots) ctx.rootList.push_back(r.get());
    ctx.roots = &ctx.rootList;
    // In file order, so a field set twice keeps the later value.
    const std::string_view placeText = ctx.placeText; // complete now: the views stay valid
    for (const PendingField& pending : ctx.fields) {
        const Place& place = ctx.places[pending.place];
        ctx.ReadingAt(placeText.substr(place.start, place.length), *pending.key);
        pending.field->read(*pending.component, *pending.value, ctx);
    }
    ctx.fields.clear();
    ctx.places.clear();
    ctx.placeText.clear();
    // rootList keeps its pointers until the next Reset, but with this null Resolve no longer looks
    // at them.
    ctx.roots = nullptr;
}

// --- Writing ---

namespace {

// Gives references the path form that ResolveObjectPath reads. It keeps a reference to the list of
// roots, which must outlive it.
class TreeWriter final : public FieldWriter {
public:
    explicit TreeWriter(const std::vector<const GameObject*>& roots) : _roots(roots) {}
    std::optional<std::string> PathOf(const GameObject& object) const override {
        std::vector<const GameObject*> chain;
        // Climbs from the object to its topmost parent, then joins the names in reverse: Hand,
        // Arm, Ship becomes "Ship/Arm/Hand". The topmost object must itself be among the roots
        // written, or there is no path.
        for (const Transform* t = &object.transform(); t; t = t->Parent()) chain.push_back(&t->gameObject());
        if (std::find(_roots.begin(), _roots.end(), chain.back()) == _roots.end()) return std::nullopt;
        std::string path;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += (path.empty() ? "" : "/") + (*it)->Name();
        return path;
    }

private:
    const std::vector<const GameObject*>& _roots;
};

// Values left out are those a new GameObject is expected to start with, so reading gives them
// back. An instance is written out in full as a plain object, without "template" or "overrides".
Json WriteObject(const GameObject& object, const ComponentRegistry& registry, const FieldWriter& writer) {
    Json out = Json::object();
    out["name"] = object.Name();
    if (object.Tag() != "Untagged") out["tag"] = object.Tag();
    if (object.Layer() != 0) {
        // A layer without a name is written as its number; ApplyEntry reads both forms.
        const std::string& layerName = Layers::LayerToName(object.Layer());
        out["layer"] = layerName.empty() ? Json(object.Layer()) : Json(layerName);
    }
    if (!object.ActiveSelf()) out["active"] = false;
    const Transform& t = object.transform();
    // The comparisons are exact, so even an offset of 0.0001 on one axis is written.
    if (t.LocalPosition() != Vec3(0)) out["position"] = FieldCodec<Vec3>::Write(t.LocalPosition(), writer);
    if (t.LocalRotation() != Quat(1, 0, 0, 0)) out["rotation"] = FieldCodec<Quat>::Write(t.LocalRotation(), writer);
    if (t.LocalScale() != Vec3(1)) out["scale"] = FieldCodec<Vec3>::Write(t.LocalScale(), writer);
    Json components = Json::array();
    for (const auto& c : object.Components()) {
        const ComponentType* type = registry.TypeOf(*c);
        if (!type) continue; // engine-internal components are rebuilt by their owners
        Json entry = Json::object();
        entry["type"] = type->name;
        if (!c->Enabled()) entry["enabled"] = false;
        // Unlike the object's own values, component fields are written even when they hold their
        // defaults.
        for (const auto& field : type->fields) entry[field.name] = field.write(*c, writer);
        components.push_back(std::move(entry));
    }
    if (!components.empty()) out["components"] = std::move(components);
    Json children = Json::array();
    for (std::size_t i = 0; i < t.ChildCount(); ++i)
        children.push_back(WriteObject(t.GetChild(i)->gameObject(), registry, writer));
    if (!children.empty()) out["children"] = std::move(children);
    return out;
}

} // namespace

Json WriteObjects(const std::vector<const GameObject*>& roots, const ComponentRegistry& registry) {
    TreeWriter writer(roots);
    Json objects = Json::array();
    for (const GameObject* root : roots) objects.push_back(WriteObject(*root, registry, writer));
    // The inner braces form a pair starting with a string, which the library turns into an object
    // with that key: the one key BuildDocument accepts.
    return Json{{"objects", std::move(objects)}};
}

} // namespace engine
