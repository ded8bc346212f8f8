#pragma once
// A particle effect: emits small particles from its object while playing and moves them
// (age, position, velocity, size, colour, angle) so that drawing only has to read them.
// Nothing is simulated while the effect is stopped and no particle is left, so idle effects
// cost nothing: the frame loop does not even call them (`loop` and `destroyWhenDone` are read
// as the effect comes to rest, so set them before it plays, as files do). The simulation runs
// in LateUpdate, after the game has moved the emitter in its Updates.
//
// Particles live in world space: once emitted they no longer follow the emitter. They
// leave it along its local +y inside a cone of `spreadAngle` degrees. The randomness comes
// from the effect's own generator, so effects never draw from the game's random source
// and a seeded race stays the same whether or not effects play.
//
// Over its life a particle's size goes from its start size to `endSize` times it, and its
// colour is multiplied by a tint that goes from white at birth to `endTint` at death; the
// default tint (white, alpha 0) fades it out.
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/base/Random.h"
#include "engine/scene/Component.h"

namespace engine {

// How a particle's quad is filled; drawn procedurally, no texture.
enum class ParticleShape { Round, Square, Star };

// A float that files may only set to 0 or more.
struct NonNegative {
    float value = 0;
    NonNegative(float v = 0) : value(v) {}
    operator float() const { return value; }
};

// A float that files may only set within [0, 1].
struct Fraction {
    float value = 0;
    Fraction(float v = 0) : value(v) {}
    operator float() const { return value; }
};

struct Particle {
    Vec3 position{0};
    Vec3 velocity{0};
    float age = 0;
    float lifetime = 1;
    float startSize = 0.1f;
    float size = 0.1f;   // now
    Color startColor;
    Color color;         // now
    float angle = 0;     // radians, in the view plane
    float spin = 0;      // radians per second
};

class ParticleEffect : public Component {
    // What an idle effect's frame reads comes first, next to the component's own flags, so
    // passing over an idle effect touches one stretch of memory rather than two.
    std::vector<Particle> _particles;
    bool _playing = false;
    bool _played = false; // has played at least once (for destroyWhenDone)

public:
    ParticleEffect();

    // Starts playing whenever the object becomes active.
    bool playOnAwake = true;
    // Emits cycle after cycle until stopped; otherwise stops emitting after one cycle.
    bool loop = true;
    float duration = 1;      // seconds of one cycle
    float emissionRate = 10; // particles per second
    int burstCount = 0;      // particles emitted at once at the start of each cycle
    float lifetime = 1;      // seconds
    float startSpeed = 1;    // metres per second
    float startSize = 0.1f;  // metres
    Color startColor;
    // When not empty, each particle takes one of these at random instead of startColor.
    std::vector<Color> colors;
    float gravity = 0;       // metres per second squared, downward
    float spreadAngle = 25;  // degrees around the emitter's +y
    float radius = 0;        // particles start anywhere within this distance of the emitter
    int maxParticles = 100;  // live particles at most (clamped to kParticleLimit)

    // Each particle's start speed and size are scaled by a random factor in [1 - jitter, 1].
    Fraction speedJitter = 0;
    Fraction sizeJitter = 0;
    NonNegative endSize = 0.6f; // size at death, times the start size
    Color endTint{1, 1, 1, 0};
    NonNegative drag = 0;       // per second: velocity shrinks by e^(-drag t)
    NonNegative spin = 0;       // degrees per second at most, either way; random start angle
    ParticleShape shape = ParticleShape::Round;
    // Adds light instead of covering (flames, sparkles).
    bool additive = false;
    // Once an effect that does not loop has played out, its object is destroyed (one-shot
    // effects spawned where something happened).
    bool destroyWhenDone = false;

    static constexpr int kParticleLimit = 2000;

    // Starts a cycle; does nothing when already playing.
    void Play();
    // Stops emitting; particles in flight live out their lifetime unless `clear`.
    void Stop(bool clear = false);
    void Clear();
    // From Play until Stop, or for an effect that does not loop until its cycle is over and
    // its last particle gone.
    bool IsPlaying() const { return _playing; }
    // Playing or still showing particles.
    bool IsAlive() const { return _playing || !_particles.empty(); }
    // Seconds into the current cycle.
    float Time() const { return _time; }
    const std::vector<Particle>& Particles() const { return _particles; }

    // One step of the simulation; the engine calls it from LateUpdate with the frame's
    // game time. Tools may call it directly.
    void Simulate(float deltaTime);

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    void Emit(int count);
    // Tells the frame loop whether LateUpdate has anything to do; after every change of state.
    void NoteIdle();

    Random _random;
    float _time = 0;
    float _pending = 0; // fraction of a particle owed by the emission rate
    bool _emitting = false;
};

} // namespace engine
