/*
 * Turns a JSON document into a checked AnimatorController and samples the clips' tracks at a given
 * time. Load resolves the path, answers from the cache where it can, and otherwise reads the text
 * and passes it through FromJson to a Parser. The Parser reads parameters, then states, then the
 * default state and transitions, because the later parts turn names into indices of the earlier
 * ones. Any problem throws LoadError, so a half-built controller is never returned or cached. Both
 * samplers find their keys through Bracket, and SampleRotation is quicker once PrepareTurns has
 * run on the finished keys.
 */
#include "engine/animation/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>

#include "engine/base/Text.h"
#include "engine/data/JsonParse.h"
#include "engine/data/LoadError.h"

namespace engine {

using Json = nlohmann::json;

// Bools and triggers are stored as the ints 0 and 1, so one int argument serves each parameter
// type. `value` matters only to the four comparisons.
bool AnimatorCondition::Holds(int v) const {
    switch (op) {
    case ConditionOp::Equals: return v == value;
    case ConditionOp::NotEquals: return v != value;
    case ConditionOp::Greater: return v > value;
    case ConditionOp::Less: return v < value;
    case ConditionOp::True:
    case ConditionOp::Set: return v != 0;
    case ConditionOp::False: return v == 0;
    }
    return false;
}

namespace {

// The pair of keys around `time` and how far between them it lies. `hint` (may be null)
// holds the first key of the pair found last; when it still brackets `time` no search is
// made, and the answer is the same either way.
template <class Key>
void Bracket(const std::vector<Key>& keys, float time, std::size_t& a, std::size_t& b, float& t, std::size_t* hint) {
    // front() needs at least one key, which the parser guarantees. Up to the first key the pair
    // collapses to that key with t = 0, so a sample holds its value.
    if (time <= keys.front().time) {
        a = b = 0;
        t = 0;
        return;
    }
    // A time exactly on the last key ends here too. Past this point `time` lies strictly inside
    // the keys, so the search below can return neither the first key nor the end.
    if (time >= keys.back().time) {
        a = b = keys.size() - 1;
        t = 0;
        return;
    }
    // The bounds test comes first, so a hint left over from a longer key list is not used as an
    // index. The interval includes its first key and excludes its second, which matches what
    // upper_bound finds.
    if (hint && *hint + 1 < keys.size() && keys[*hint].time <= time && time < keys[*hint + 1].time) {
        b = *hint + 1; // the first key after `time`, as the search would find
    } else {
        // Finds the first key strictly after `time`. With keys at 0, 0.3, 0.3 and 0.6 and a time
        // of 0.3, b is 3 and a is 2, so the later of two keys at one time wins.
        b = std::size_t(std::upper_bound(keys.begin(), keys.end(), time, [](float x, const Key& k) { return x < k.time; }) -
                        keys.begin());
        if (hint) *hint = b - 1;
    }
    a = b - 1;
    const float span = keys[b].time - keys[a].time;
    // Keys at 0.2 and 0.6 with a time of 0.3 give 0.1 / 0.4 = 0.25. The test keeps a zero span
    // from being divided by.
    t = span > 0 ? (time - keys[a].time) / span : 0;
}

std::string Quote(std::string_view s) { return Cat("\"", s, "\""); }

// Reads one document, holding only the file name for messages. The readers take a JSON value and
// `where`, its path from the root, such as "/states/0/clip/length", which grows on the way down.
// They return a checked value or leave through Fail.
class Parser {
public:
    explicit Parser(std::string file) : _file(std::move(file)) {}

    // Because this never returns, code after a failed check can rely on the check having passed,
    // with no else branch.
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const { throw LoadError(_file, where, what); }

    // Also proves that `j` is an object, so each section's reader calls this before it looks up
    // keys. A misspelt optional key is thus an error and does not silently fall back to its
    // default.
    void OnlyKeys(const Json& j, const std::string& where, std::initializer_list<const char*> allowed) const {
        if (!j.is_object()) Fail(where, "expected an object");
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; }))
                Fail(where + "/" + it.key(), "unknown key " + Quote(it.key()));
    }
    // The reference points into the document and is valid only as long as that is. A key that
    // holds null counts as present and is left to the type check that follows.
    const Json& Required(const Json& j, const std::string& where, const char* key) const {
        auto it = j.find(key);
        if (it == j.end()) Fail(where, Cat("missing ", Quote(key)));
        return *it;
    }
    // Refusing empty strings lets State take an empty clip name to mean that the file gave none.
    std::string String(const Json& j, const std::string& where) const {
        if (!j.is_string() || j.get_ref<const std::string&>().empty()) Fail(where, "expected a non-empty string");
        return j.get<std::string>();
    }
    float Number(const Json& j, const std::string& where) const {
        if (!j.is_number()) Fail(where, "expected a number");
        const double wide = j.get<double>();
        // The range is checked on the double, before narrowing, because converting a value outside
        // float's range is undefined.
        if (!FitsFloat(wide))
            Fail(where, "number " + j.dump() + " is outside the range of a float");
        return float(wide);
    }
    int Integer(const Json& j, const std::string& where) const {
        // A number written as 1.0 is stored as floating point and so refused, though its value is
        // whole.
        if (!j.is_number_integer()) Fail(where, "expected an integer");
        const auto wide = j.get<long long>();
        if (wide < INT32_MIN || wide > INT32_MAX) Fail(where, "integer out of range");
        return int(wide);
    }
    bool Bool(const Json& j, const std::string& where) const {
        if (!j.is_boolean()) Fail(where, "expected true or false");
        return j.get<bool>();
    }
    // Hands back the same reference, so a caller can check and bind in one expression.
    const Json& Array(const Json& j, const std::string& where) const {
        if (!j.is_array()) Fail(where, "expected an array");
        return j;
    }
    Vec3 Vector(const Json& j, const std::string& where) const {
        // The shape is checked as a whole first. Number then checks each component under its own
        // path, so a range error points at the exact element.
        if (!j.is_array() || j.size() != 3 || !std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_number(); }))
            Fail(where, "expected an array of 3 numbers");
        return Vec3(Number(j[0], where + "/0"), Number(j[1], where + "/1"), Number(j[2], where + "/2"));
    }

    // The order of steps here is fixed by what refers to what; the order of the keys in the
    // document does not matter.
    std::shared_ptr<AnimatorController> Controller(const Json& doc) {
        OnlyKeys(doc, "", {"parameters", "states", "transitions", "defaultState"});
        auto c = std::make_shared<AnimatorController>();
        c->file = _file;
        if (auto it = doc.find("parameters"); it != doc.end()) {
            const Json& list = Array(*it, "/parameters");
            // Parameter gets the controller as filled so far, which is how it spots a name used
            // twice. Positions in the file become the indices that conditions store.
            for (std::size_t i = 0; i < list.size(); ++i) c->parameters.push_back(Parameter(list[i], Cat("/parameters/", i), *c));
        }
        const Json& states = Array(Required(doc, "", "states"), "/states");
        // With one state at least, the default index 0 is valid when "defaultState" is left out.
        if (states.empty()) Fail("/states", "a controller needs at least one state");
        for (std::size_t i = 0; i < states.size(); ++i) c->states.push_back(State(states[i], Cat("/states/", i), *c));
        if (auto it = doc.find("defaultState"); it != doc.end()) {
            const std::string name = String(*it, "/defaultState");
            // FindState's -1 is caught on the next line, so a returned controller has a usable
            // default index.
            c->defaultState = c->FindState(name);
            if (c->defaultState < 0) Fail("/defaultState", "unknown state " + Quote(name));
        }
        // Comes last because each transition looks up its states and parameters in `c`, which must
        // be complete by then.
        if (auto it = doc.find("transitions"); it != doc.end()) {
            const Json& list = Array(*it, "/transitions");
            for (std::size_t i = 0; i < list.size(); ++i)
                c->transitions.push_back(Transition(list[i], Cat("/transitions/", i), *c));
        }
        return c;
    }

private:
    AnimatorParameter Parameter(const Json& j, const std::string& where, const AnimatorController& c) const {
        OnlyKeys(j, where, {"name", "type", "default"});
        AnimatorParameter p;
        p.name = String(Required(j, where, "name"), where + "/name");
        if (c.FindParameter(p.name) >= 0) Fail(where + "/name", "parameter " + Quote(p.name) + " is defined twice");
        const std::string type = String(Required(j, where, "type"), where + "/type");
        if (type == "int") p.type = AnimatorParameterType::Int;
        else if (type == "bool") p.type = AnimatorParameterType::Bool;
        else if (type == "trigger") p.type = AnimatorParameterType::Trigger;
        else Fail(where + "/type", "unknown parameter type " + Quote(type) + " (int, bool or trigger)");
        // Without a default, the value stays 0, which is false for a bool. A trigger may not name
        // one, so it starts unset.
        if (auto it = j.find("default"); it != j.end()) {
            if (p.type == AnimatorParameterType::Int) p.defaultValue = Integer(*it, where + "/default");
            else if (p.type == AnimatorParameterType::Bool) p.defaultValue = Bool(*it, where + "/default") ? 1 : 0;
            else Fail(where + "/default", "a trigger has no default");
        }
        return p;
    }

    AnimatorStateDef State(const Json& j, const std::string& where, const AnimatorController& c) const {
        OnlyKeys(j, where, {"name", "speed", "clip"});
        AnimatorStateDef s;
        s.name = String(Required(j, where, "name"), where + "/name");
        // Transition reads "*" in "from" as any state, so a state of that name could not be told
        // apart.
        if (s.name == "*") Fail(where + "/name", "\"*\" stands for any state and cannot name one");
        if (c.FindState(s.name) >= 0) Fail(where + "/name", "state " + Quote(s.name) + " is defined twice");
        if (auto it = j.find("speed"); it != j.end()) {
            s.speed = Number(*it, where + "/speed");
            // Zero is allowed and only negative speeds are refused.
            if (s.speed < 0) Fail(where + "/speed", "a state's speed cannot be negative");
        }
        s.clip = Clip(Required(j, where, "clip"), where + "/clip");
        if (s.clip.name.empty()) s.clip.name = s.name;
        return s;
    }

    // The length is read before events and tracks because their times are checked against it;
    // Track receives the partly filled clip for that purpose.
    AnimationClip Clip(const Json& j, const std::string& where) const {
        OnlyKeys(j, where, {"name", "length", "loop", "events", "tracks"});
        AnimationClip clip;
        if (auto it = j.find("name"); it != j.end()) clip.name = String(*it, where + "/name");
        clip.length = Number(Required(j, where, "length"), where + "/length");
        // Written as a negation so that a NaN would fail it too.
        if (!(clip.length > 0)) Fail(where + "/length", "a clip's length must be more than 0 seconds");
        if (auto it = j.find("loop"); it != j.end()) clip.loop = Bool(*it, where + "/loop");
        if (auto it = j.find("events"); it != j.end()) {
            const Json& list = Array(*it, where + "/events");
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string at = Cat(where, "/events/", i);
                OnlyKeys(list[i], at, {"time", "function"});
                AnimationEvent e;
                e.time = Number(Required(list[i], at, "time"), at + "/time");
                // Both ends belong to the clip: with a length of 0.6, an event at 0.6 is kept and
                // one at 0.7 refused.
                if (e.time < 0 || e.time > clip.length)
                    Fail(at + "/time", Cat("event time ", e.time, " is outside the clip (0 to ", clip.length, " s)"));
                e.function = String(Required(list[i], at, "function"), at + "/function");
                clip.events.push_back(std::move(e));
            }
            // Events may stand in any order in the file, unlike keys. The stable sort keeps file
            // order among events at the same time, and sorting after the loop lets errors name
            // file positions.
            std::stable_sort(clip.events.begin(), clip.events.end(),
                             [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        }
        if (auto it = j.find("tracks"); it != j.end()) {
            const Json& list = Array(*it, where + "/tracks");
            for (std::size_t i = 0; i < list.size(); ++i) clip.tracks.push_back(Track(list[i], Cat(where, "/tracks/", i), clip));
        }
        return clip;
    }

    AnimationTrack Track(const Json& j, const std::string& where, const AnimationClip& clip) const {
        OnlyKeys(j, where, {"path", "property", "keys"});
        AnimationTrack t;
        if (auto it = j.find("path"); it != j.end()) {
            // Does not use String, because an empty path is legal and means the animated object
            // itself.
            if (!it->is_string()) Fail(where + "/path", "expected a child path");
            t.path = it->get<std::string>();
        }
        const std::string property = String(Required(j, where, "property"), where + "/property");
        if (property == "position") t.property = TrackProperty::Position;
        else if (property == "rotation") t.property = TrackProperty::Rotation;
        else if (property == "scale") t.property = TrackProperty::Scale;
        else Fail(where + "/property", "unknown property " + Quote(property) + " (position, rotation or scale)");
        const Json& keys = Array(Required(j, where, "keys"), where + "/keys");
        if (keys.empty()) Fail(where + "/keys", "a track needs at least one key");
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::string at = Cat(where, "/keys/", i);
            if (!keys[i].is_array() || keys[i].size() != 2) Fail(at, "expected [time, [x, y, z]]");
            AnimationTrack::Key k;
            k.time = Number(keys[i][0], at + "/0");
            if (k.time < 0 || k.time > clip.length) Fail(at + "/0", "key time is outside the clip");
            // Bracket's binary search needs ascending times. Equal times pass: two keys at 0.3
            // make the value jump there instead of blending.
            if (!t.keys.empty() && k.time < t.keys.back().time) Fail(at + "/0", "key times must not go down");
            k.value = Vector(keys[i][1], at + "/1");
            // `value` keeps the angles as written, while SampleRotation reads only the quaternion,
            // so both are stored.
            if (t.property == TrackProperty::Rotation) k.rotation = QuatFromEuler(k.value);
            t.keys.push_back(k);
        }
        // Must follow the last push_back, since each key's turn depends on the key after it.
        if (t.property == TrackProperty::Rotation) t.PrepareTurns();
        return t;
    }

    AnimatorTransition Transition(const Json& j, const std::string& where, const AnimatorController& c) const {
        OnlyKeys(j, where, {"from", "to", "conditions", "exitTime", "duration", "toSelf"});
        AnimatorTransition t;
        const std::string from = String(Required(j, where, "from"), where + "/from");
        // "*" leaves `from` at kAnyState, which is -1, the same number FindState gives for an
        // unknown name. The check therefore sits inside this branch; outside it, "*" would be
        // refused.
        if (from != "*") {
            t.from = c.FindState(from);
            if (t.from < 0) Fail(where + "/from", "unknown state " + Quote(from));
        }
        const std::string to = String(Required(j, where, "to"), where + "/to");
        // "*" is no valid target: no state can bear that name, so it fails here as unknown.
        t.to = c.FindState(to);
        if (t.to < 0) Fail(where + "/to", "unknown state " + Quote(to));
        if (auto it = j.find("conditions"); it != j.end()) {
            const Json& list = Array(*it, where + "/conditions");
            for (std::size_t i = 0; i < list.size(); ++i) t.conditions.push_back(Condition(list[i], Cat(where, "/conditions/", i), c));
        }
        if (auto it = j.find("exitTime"); it != j.end()) {
            // The flag tells an exit time of 0 from none at all. Values above 1 are accepted, as
            // there is no upper limit.
            t.hasExitTime = true;
            t.exitTime = Number(*it, where + "/exitTime");
            if (t.exitTime < 0) Fail(where + "/exitTime", "exit time cannot be negative");
        }
        if (auto it = j.find("duration"); it != j.end()) {
            t.duration = Number(*it, where + "/duration");
            if (t.duration < 0) Fail(where + "/duration", "duration cannot be negative");
        }
        if (auto it = j.find("toSelf"); it != j.end()) t.toSelf = Bool(*it, where + "/toSelf");
        // Such a transition would be taken in every frame.
        if (t.conditions.empty() && !t.hasExitTime) Fail(where, "a transition needs conditions or an exit time");
        return t;
    }

    AnimatorCondition Condition(const Json& j, const std::string& where, const AnimatorController& c) const {
        OnlyKeys(j, where, {"parameter", "op", "value"});
        AnimatorCondition cond;
        const std::string name = String(Required(j, where, "parameter"), where + "/parameter");
        cond.parameter = c.FindParameter(name);
        if (cond.parameter < 0) Fail(where + "/parameter", "unknown parameter " + Quote(name));
        // The index is used only after the check for -1, since the cast would turn that into a
        // huge position.
        const AnimatorParameterType type = c.parameters[std::size_t(cond.parameter)].type;
        const std::string op = String(Required(j, where, "op"), where + "/op");
        static const std::map<std::string, ConditionOp> kOps = {
            {"equals", ConditionOp::Equals}, {"notEquals", ConditionOp::NotEquals}, {"greater", ConditionOp::Greater},
            {"less", ConditionOp::Less},     {"true", ConditionOp::True},           {"false", ConditionOp::False},
            {"set", ConditionOp::Set}};
        auto found = kOps.find(op);
        if (found == kOps.end()) Fail(where + "/op", "unknown op " + Quote(op));
        cond.op = found->second;
        const bool intOp = cond.op == ConditionOp::Equals || cond.op == ConditionOp::NotEquals ||
                           cond.op == ConditionOp::Greater || cond.op == ConditionOp::Less;
        // An int takes the four comparisons, a bool only "true" and "false", a trigger only "set".
        // So "greater" on a bool is refused at its "/op" path.
        const bool fits = type == AnimatorParameterType::Int ? intOp
                          : type == AnimatorParameterType::Bool
                              ? (cond.op == ConditionOp::True || cond.op == ConditionOp::False)
                              : cond.op == ConditionOp::Set;
        if (!fits) Fail(where + "/op", "op " + Quote(op) + " does not fit the type of parameter " + Quote(name));
        // A comparison must have a value. For the other ops a value is an error, so that it is not
        // silently ignored.
        if (intOp) cond.value = Integer(Required(j, where, "value"), where + "/value");
        else if (j.contains("value")) Fail(where + "/value", "op " + Quote(op) + " takes no value");
        return cond;
    }

    std::string _file;
};

// Parsed controllers by full file location, so two asset folders never share an entry.
std::map<std::string, std::shared_ptr<const AnimatorController>>& Cache() {
    static std::map<std::string, std::shared_ptr<const AnimatorController>> cache;
    return cache;
}

} // namespace

// Blends each component linearly. On or outside the end keys a equals b and t is 0, which gives
// that key's value unchanged.
Vec3 AnimationTrack::SampleVector(float time, std::size_t* hint) const {
    std::size_t a, b;
    float t;
    Bracket(keys, time, a, b, t, hint);
    return glm::mix(keys[a].value, keys[b].value, t);
}

// SampleRotation repeats glm::slerp's arithmetic step for step, with what depends on the two
// keys alone worked out here.
void AnimationTrack::PrepareTurns() {
    // The last key has no successor and keeps its default turn; a track with one key skips the
    // loop.
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        Key& k = keys[i];
        const Quat& next = keys[i + 1].rotation;
        k.toward = next;
        float cosTheta = glm::dot(k.rotation, next);
        // A quaternion and its negative are the same rotation, and a negative cosine means the
        // long way round. Negating both turns a cosine of -0.8 into 0.8, and the angle from about
        // 2.50 into 0.64 radians.
        if (cosTheta < 0.0f) {
            k.toward = -next;
            cosTheta = -cosTheta;
        }
        // Near a cosine of 1 the sine nears 0 and cannot be divided by. This also keeps acos away
        // from a cosine that rounding pushed above 1.
        k.linear = cosTheta > 1.0f - glm::epsilon<float>();
        k.angle = k.linear ? 0.0f : std::acos(cosTheta);
        k.sinAngle = k.linear ? 0.0f : std::sin(k.angle);
    }
    turnsPrepared = true;
}

Quat AnimationTrack::SampleRotation(float time, std::size_t* hint) const {
    std::size_t a, b;
    float t;
    Bracket(keys, time, a, b, t, hint);
    // Equal indices mean a single key, perhaps the last, whose `toward` holds no turn. Unprepared
    // tracks take this path too and get the same result at a higher cost.
    if (a == b || !turnsPrepared) return glm::slerp(keys[a].rotation, keys[b].rotation, t);
    const Key& k = keys[a];
    const Quat& x = k.rotation;
    const Quat& z = k.toward;
    if (k.linear) return Quat(glm::mix(x.w, z.w, t), glm::mix(x.x, z.x, t), glm::mix(x.y, z.y, t), glm::mix(x.z, z.z, t));
    // The weights are 1 and 0 at t = 0. With an angle of 60 degrees and t = 0.5 both are 0.5 /
    // 0.866, about 0.577.
    return (std::sin((1.0f - t) * k.angle) * x + std::sin(t * k.angle) * z) / k.sinAngle;
}

// A linear search for an exact, case-sensitive match. The parser uses the -1 both ways: as an
// error for references and as the wanted answer for new names.
int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return int(i);
    return -1;
}

int AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

// Parses anew on each call and does not touch the cache; only Load does.
std::shared_ptr<const AnimatorController> AnimatorController::FromJson(const Json& document, const std::string& file) {
    return Parser(file).Controller(document);
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(const AssetReader& assets,
                                                                   const std::string& resourcePath) {
    const std::string file = resourcePath + ".json";
    const auto location = assets.Locate(file);
    if (!location) throw LoadError(file, "", "not a safe asset path");
    // A hit returns without reading the file, so changes on disk go unnoticed until ClearCache.
    if (auto it = Cache().find(*location); it != Cache().end()) return it->second;
    std::string error;
    const auto text = assets.ReadText(file, &error);
    if (!text) throw LoadError(file, "", error);
    // Throws before anything is stored, so a failed load is tried afresh next time.
    auto controller = FromJson(ParseJsonFile(*text, file), file);
    Cache()[*location] = controller;
    return controller;
}

// Controllers still held elsewhere stay alive and unchanged through their shared pointers; only
// later loads parse again.
void AnimatorController::ClearCache() { Cache().clear(); }

} // namespace engine
