#pragma once
// How a brick moves on screen without moving the brick: its visual (the first child with a
// mesh renderer) sways while the brick rides in a racer's stack and pops up in size when the
// brick is laid. The brick's own transform and collider, which the race uses, stay where
// the stack or the paving put them.
#include "engine/base/MathTypes.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"

class BrickLook : public engine::Component {
public:
    // Seconds the pop of a laid brick lasts.
    static constexpr float kPopSeconds = 0.3f;

    // The visual at its rest pose moved by `offset` and turned by `tilt` (brick space).
    void Sway(const engine::Vec3& offset, const engine::Quat& tilt);
    // The visual holds that pose already from the last Sway (same offset and tilt to the
    // bit, no Rest or Pop since): Sway would leave everything as it is.
    bool Holds(const engine::Vec3& offset, const engine::Quat& tilt) const;
    // The visual back at its rest pose.
    void Rest();
    // Starts the pop: the visual grows past its size and settles back.
    void Pop();
    // The visual's size now, relative to its rest size (1 outside a pop).
    static float PopScale(float secondsIntoPop);
    // engine::QuatFromEuler(Vec3(0, 0, degrees)), bit for bit, without the two turns about
    // x and y that are no turn at all.
    static engine::Quat TiltAboutZ(float degrees);

    void Awake() override;
    void Update() override;

private:
    // The pose the last Sway set, while it still stands; first, next to the component's own
    // fields, as every carried brick's frame reads it.
    bool _swayed = false;
    engine::Vec3 _swayOffset{0};
    engine::Quat _swayTilt{1, 0, 0, 0};
    engine::Handle<engine::GameObject> _visual;
    engine::Vec3 _restPosition{0};
    engine::Quat _restRotation{1, 0, 0, 0};
    engine::Vec3 _restScale{1};
    float _popTime = 0;
};
