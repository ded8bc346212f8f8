#pragma once
// An animation state machine as data: parameters, states with one clip each, transitions
// with conditions on the parameters, and a default state. Loaded by resource path
// ("anim/Character" is assets/anim/Character.json), parsed once and shared by every
// Animator that names it. The file:
//
//   { "parameters": [ {"name": "RoleState", "type": "int", "default": 1},
//                     {"name": "Close", "type": "bool"},         "default": false
//                     {"name": "Hit", "type": "trigger"} ],
//     "defaultState": "RunEmpty",                                 else the first state
//     "states": [
//       {"name": "CloudUp", "speed": 1.0,                         multiplies the playback speed
//        "clip": {"name": "cloud_up", "length": 0.6, "loop": false,
//                 "events": [ {"time": 0.6, "function": "AnimCloudUpEvent"} ],
//                 "tracks": [ {"path": "Body/Arm_L", "property": "rotation",   or position, scale
//                              "keys": [ [0, [0, 0, 0]], [0.3, [-40, 0, 0]] ]} ]}} ],
//     "transitions": [
//       {"from": "*", "to": "CloudUp",                            "*" is any state
//        "conditions": [ {"parameter": "RoleState", "op": "equals", "value": 5} ],
//        "exitTime": 0.9,                                         optional, normalised time
//        "duration": 0.1,                                         crossfade, kept as data
//        "toSelf": false} ] }                                     may "*" restart the current state
//
// Condition ops: int "equals", "notEquals", "greater", "less" (with "value"); bool "true",
// "false"; trigger "set". Unknown keys, names and misfitting values are refused with a
// LoadError naming the file, the JSON location and the problem.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/AssetReader.h"
#include "engine/base/MathTypes.h"

namespace engine {

enum class AnimatorParameterType { Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Int;
    int defaultValue = 0; // bools and triggers: 0 or 1
};

enum class ConditionOp { Equals, NotEquals, Greater, Less, True, False, Set };

struct AnimatorCondition {
    int parameter = -1; // index into AnimatorController::parameters
    ConditionOp op = ConditionOp::Equals;
    int value = 0;
    bool Holds(int parameterValue) const;
};

struct AnimationEvent {
    float time = 0; // seconds into the clip
    std::string function;
};

enum class TrackProperty { Position, Rotation, Scale };

// Local position, rotation (Euler degrees in the file) or scale of one part over time.
struct AnimationTrack {
    struct Key {
        float time = 0;
        Vec3 value{0};
        Quat rotation{1, 0, 0, 0}; // rotation tracks only
        // The turn from this key to the next, worked out once by PrepareTurns: the rotation
        // turned toward on the short way round, the angle between them and its sine, or
        // `linear` when they are too close for a sine to divide by.
        Quat toward{1, 0, 0, 0};
        float angle = 0, sinAngle = 0;
        bool linear = true;
    };
    std::string path; // child of the animated object ("Body/Arm_L"); empty is the object itself
    TrackProperty property = TrackProperty::Position;
    std::vector<Key> keys; // ascending time, at least one
    bool turnsPrepared = false; // set by PrepareTurns; keys changed later need it again

    // `hint`, if given, is kept by the caller between samples (start it at 0): a sample near
    // the last one then finds its keys without a search. The value is the same without it.
    Vec3 SampleVector(float time, std::size_t* hint = nullptr) const;
    // A spherical blend of the keys around `time`, the same to the bit as glm::slerp of them;
    // with the turns prepared it spends no inverse cosine per sample.
    Quat SampleRotation(float time, std::size_t* hint = nullptr) const;
    void PrepareTurns();
};

struct AnimationClip {
    std::string name;
    float length = 1; // seconds, > 0
    bool loop = false;
    std::vector<AnimationEvent> events; // ascending time
    std::vector<AnimationTrack> tracks;
};

struct AnimatorStateDef {
    std::string name;
    float speed = 1;
    AnimationClip clip;
};

struct AnimatorTransition {
    static constexpr int kAnyState = -1;
    int from = kAnyState;
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 0; // normalised: 1 is the end of the first pass
    float duration = 0;
    bool toSelf = false;
};

class AnimatorController {
public:
    std::string file; // where it came from, for messages
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorStateDef> states;
    std::vector<AnimatorTransition> transitions; // "*" ones and per-state ones, file order
    int defaultState = 0;

    int FindParameter(std::string_view name) const;
    int FindState(std::string_view name) const;

    // Parses a controller document; `file` names it in errors. Throws LoadError.
    static std::shared_ptr<const AnimatorController> FromJson(const nlohmann::json& document, const std::string& file);
    // Loads "a/b" from assets/a/b.json, or returns the copy parsed before. Throws LoadError.
    static std::shared_ptr<const AnimatorController> Load(const AssetReader& assets, const std::string& resourcePath);
    // Forgets every parsed controller (after the files changed on disk).
    static void ClearCache();
};

} // namespace engine
