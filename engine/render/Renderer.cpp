/*
 * Draws a scene with OpenGL ES 3. Each frame gathers the mesh renderers into one sorted list,
 * picks the lights, draws the sun's shadow map and then runs every camera over that list. A camera
 * draws the depth textures it asked for, then surfaces, sky, particles and labels, or only the
 * pass of its replacement shader; the UI comes last. Gathering and the shadow pass must come
 * before the first camera, since all cameras share their results. Passes rely on the GL state set
 * at the start of Draw, so the sky, particle and sprite passes put back what they change.
 */
#include "engine/render/Renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <memory>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/GlMeshCache.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GlShaderSources.h"
#include "engine/render/GlTargets.h"
#include "engine/render/LabelDrawer.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/UiDrawer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

Vec3 Rgb(const Color& c) { return Vec3(c.r, c.g, c.b); }

// Which surface program draws a material: lit surfaces with a pattern by the patterned one,
// the water by its own, the rest by the plain one. Each is a build of its own, not a branch:
// a software rasterizer pays for every side of a branch however uniform its condition.
enum class SurfaceKind { Plain, Patterned, Water };
// Unlit is tested first, so an unlit material with a pattern or the water shader still goes to the
// plain program. The order of the enum's values is also the drawing order that Gather sorts by.
SurfaceKind KindOf(const Material& m) {
    if (m.unlit) return SurfaceKind::Plain;
    if (m.shader == "water") return SurfaceKind::Water;
    return m.pattern != SurfacePattern::None ? SurfaceKind::Patterned : SurfaceKind::Plain;
}

// Must cover every value SetPattern sends. One left out here would let an object be drawn with the
// value of the material before it.
bool SamePattern(const Material& a, const Material& b) {
    return a.pattern == b.pattern && a.color2 == b.color2 && a.scale == b.scale && a.shine == b.shine &&
           a.metal == b.metal && a.glow == b.glow && a.bevel == b.bevel;
}

// One mesh renderer as this frame draws it.
struct DrawItem {
    // Points into the mesh cache, so items are good only until the cache drops unused meshes at
    // the end of the frame.
    const GlMesh* mesh;
    Mat4 model;
    // The inverse transpose keeps normals square to the surface under uneven scale. With x
    // doubled, the slope direction (1, -1, 0) becomes (2, -1, 0) and its normal (1, 1, 0) becomes
    // (0.5, 1, 0); their dot product is still 0.
    glm::mat3 normalMatrix;
    // Points into the MeshRenderer component, which must stay alive until the frame is drawn.
    const Material* material;
    Vec3 center; // world bounding sphere
    float radius;
    int layer;
    bool castShadows;
};

// The six planes of a view volume, normals pointing in.
struct Frustum {
    std::array<Vec4, 6> planes;
    explicit Frustum(const Mat4& m) {
        // glm stores columns, so after the transpose t[i] is row i of the matrix. A point is in
        // view when -w <= x <= w, and likewise for y and z, so row 3 plus or minus another row
        // gives a plane.
        const glm::mat4 t = glm::transpose(m);
        planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
        // With normals of unit length the plane equation gives a distance in world units, which
        // Sees can compare with a radius.
        for (Vec4& p : planes) p /= glm::length(Vec3(p));
    }
    // Refuses a sphere only when it lies wholly behind one plane. With radius 1, a centre 0.5
    // outside is kept and one 1.5 outside is dropped. A sphere just past a corner may be kept
    // needlessly, but no visible one is lost.
    bool Sees(const Vec3& c, float r) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

struct SunState {
    bool present = false;
    // These values stand when the scene has no matching light. The direction is still sent to the
    // shaders then, but Lights turns the sun's colour black.
    Vec3 toSun{0.3f, 0.8f, -0.5f};
    Vec3 color{1, 1, 1};
    bool shadows = false;
    float shadowStrength = 0.6f;
    // Filled by Draw once a shadow map exists; until then it stays the identity.
    Mat4 shadowViewProjection{1};
    Vec3 sky{0.55f, 0.6f, 0.7f};
    Vec3 ground{0.35f, 0.3f, 0.25f};
};

} // namespace

struct Renderer::Impl {
    GlProgram surface, water, depth, normals, sky, sprite, particle;
    // The patterned surface programs by pattern, each built the first time one is drawn.
    std::map<SurfacePattern, std::unique_ptr<GlProgram>> patterned;
    GlMeshCache meshes;
    GlTargets targets;
    LabelDrawer labels;
    UiDrawer ui;
    GLuint shadowTexture = 0, shadowFbo = 0;
    int shadowSize = 0;
    GLuint emptyVao = 0;
    GLuint spriteVao = 0, spriteVbo = 0;
    // Filled by the label drawer, nine floats a vertex, and uploaded by DrawSprites.
    std::vector<float> spriteVertices;
    // Particles of every effect, one batch per blend: covering, then adding light.
    GLuint particleVao = 0, particleVbo = 0;
    // Cleared each time but not freed, so their memory is used again by the next camera and frame.
    std::vector<float> particleVertices[2];
    std::vector<DrawItem> items;
    // Depth textures that cameras asked for, by camera.
    struct CameraTextures {
        Handle<Camera> camera;
        std::shared_ptr<RenderTexture> depth, depthNormals;
    };
    std::vector<CameraTextures> cameraTextures;
    // Set when a camera without a target texture draws; Draw clears the screen itself if it is
    // still false at the end.
    bool drewScreen = false;

    // Builds every program but the patterned ones and lays out the vertex arrays. A GL context
    // must be current here and again when this is destroyed.
    Impl()
        : surface(glsl::kSurfaceVertex, glsl::kSurfaceFragment, "surface"),
          water(glsl::WithDefine(glsl::kSurfaceVertex, "WATER").c_str(),
                glsl::WithDefine(glsl::kSurfaceFragment, "WATER").c_str(), "water"),
          depth(glsl::kDepthVertex, glsl::kDepthFragment, "depth"),
          normals(glsl::kNormalsVertex, glsl::kNormalsFragment, "normals"),
          sky(glsl::kSkyVertex, glsl::kSkyFragment, "sky"),
          sprite(glsl::kSpriteVertex, glsl::kSpriteFragment, "sprite"),
          particle(glsl::kParticleVertex, glsl::kParticleFragment, "particle") {
        glGenVertexArrays(1, &emptyVao);
        glGenVertexArrays(1, &spriteVao);
        glGenBuffers(1, &spriteVbo);
        glBindVertexArray(spriteVao);
        // glVertexAttribPointer records the buffer bound at that moment, so the buffer is bound
        // before the layout is described. Later uploads into the same buffer need no new layout.
        glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
        // Three floats of position, two of texture coordinates and four of colour, starting at
        // floats 0, 3 and 5. DrawSprites counts its vertices by the same nine.
        const GLsizei stride = 9 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
        glGenVertexArrays(1, &particleVao);
        glGenBuffers(1, &particleVbo);
        glBindVertexArray(particleVao);
        glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
        const GLsizei particleStride = kParticleFloats * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, particleStride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, particleStride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, particleStride, reinterpret_cast<void*>(5 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, particleStride, reinterpret_cast<void*>(9 * sizeof(float)));
        // Unbound so that later buffer or attribute calls cannot change the particle layout by
        // accident.
        glBindVertexArray(0);
    }
    // Position, corner, colour and shape of one particle vertex.
    static constexpr int kParticleFloats = 10;
    ~Impl() {
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowTexture) glDeleteTextures(1, &shadowTexture);
        glDeleteVertexArrays(1, &emptyVao);
        glDeleteVertexArrays(1, &spriteVao);
        glDeleteBuffers(1, &spriteVbo);
        glDeleteVertexArrays(1, &particleVao);
        glDeleteBuffers(1, &particleVbo);
    }

    // Makes the shadow map for a given size, or frees it when the size is 0 or less. Both names
    // are then 0, which Draw and SetSurfaceFrame take to mean there are no shadows.
    void EnsureShadowMap(int size) {
        // The usual case, as Draw calls this every frame.
        if (size == shadowSize) return;
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowTexture) glDeleteTextures(1, &shadowTexture);
        shadowFbo = shadowTexture = 0;
        shadowSize = size;
        if (size <= 0) return;
        glGenTextures(1, &shadowTexture);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        // Storage made this way cannot be resized, so a new size needs a new texture.
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT24, size, size);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A lookup now returns the result of a depth comparison, not the depth. ES 3 also needs
        // this for linear filtering: without a compare mode such a depth texture counts as
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
        // The framebuffer has depth alone, so colour drawing and reading are both switched off for
        // it.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Rebuilds the list of things to draw. Objects without a filter, a mesh or an uploaded copy of
    // it are passed over, so later passes need not test for null.
    void Gather(Scene& scene) {
        items.clear();
        for (MeshRenderer* r : scene.FindObjectsOfType<MeshRenderer>()) {
            const MeshFilter* filter = r->gameObject().GetComponent<MeshFilter>();
            if (!filter || !filter->GetMesh()) continue;
            const GlMesh* mesh = meshes.Get(filter->SharedMesh());
            if (!mesh) continue;
            const Transform& t = r->transform();
            const Mat4& m = t.LocalToWorldMatrix();
            // The columns' lengths are the scales of the three axes. The largest is used so that
            // the sphere still encloses the mesh: scales of 1, 3 and 2 turn a radius of 0.5 into
            // 1.5.
            const float scale = std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
            items.push_back(DrawItem{mesh, m, glm::inverseTranspose(glm::mat3(m)), &r->material,
                                     Vec3(m * Vec4(mesh->center, 1)), mesh->radius * scale, r->gameObject().Layer(),
                                     r->castShadows});
        }
        // Fewer state changes: plain surfaces, then patterned ones by pattern, then the water (last, so the
        // land in front of it hides its costly pixels before they are shaded), the same mesh one
        // after another, meshes in upload order (never heap addresses) so pictures repeat run to run.
        std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
            const SurfaceKind ka = KindOf(*a.material), kb = KindOf(*b.material);
            if (ka != kb) return ka < kb;
            if (ka == SurfaceKind::Patterned && a.material->pattern != b.material->pattern)
                return a.material->pattern < b.material->pattern;
            // Items equal up to here keep the order in which the scene gave them, because the sort
            // is stable.
            return a.mesh->order < b.mesh->order;
        });
    }

    // The first directional light and the first ambient light found are used; further ones are
    // ignored.
    SunState Lights(Scene& scene) {
        SunState s;
        bool haveSky = false;
        for (Light* l : scene.FindObjectsOfType<Light>()) {
            if (l->type == LightType::Directional && !s.present) {
                s.present = true;
                // Forward is the way the light travels, so its opposite points at the sun.
                s.toSun = -glm::normalize(l->transform().Forward());
                s.color = Rgb(l->color) * l->intensity;
                s.shadows = l->shadows != LightShadows::None;
                s.shadowStrength = l->shadowStrength;
            } else if (l->type == LightType::Ambient && !haveSky) {
                haveSky = true;
                s.sky = Rgb(l->color) * l->intensity;
                s.ground = Rgb(l->groundColor) * l->intensity;
            }
        }
        // Without a sun only the sky and ground light remain.
        if (!s.present) s.color = Vec3(0);
        return s;
    }

    // The sun's view of the part of the scene in front of `eye`, snapped to whole texels so
    // shadows do not crawl as the camera moves.
    Mat4 FitShadow(const SunState& sun, const Camera* eye, float distance, int size) {
        // Without a camera the map is centred on the world's origin.
        Vec3 center(0);
        if (eye) {
            const Vec3 forward = eye->transform().Forward();
            Vec3 flat(forward.x, 0, forward.z);
            // A camera looking straight up or down has no direction along the ground, and
            // normalizing a zero vector would give NaN, so +z stands in.
            flat = glm::length(flat) > 1e-4f ? glm::normalize(flat) : Vec3(0, 0, 1);
            center = eye->transform().Position() + flat * (distance * 0.45f);
            center.y = 0;
        }
        // The centre lies 0.45 of the distance ahead and the half-width is 0.65 of it. At a
        // distance of 40 with the sun overhead, the map reaches from about 8 behind the camera to
        // 44 ahead.
        const float r = distance * 0.65f;
        // lookAt breaks down when up is parallel to the view direction, so a sun almost overhead,
        // or straight below, uses +z.
        const Vec3 up = std::abs(sun.toSun.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
        // Looks from the origin whatever the camera does, so this is a pure rotation and the texel
        // grid stays fixed in the world while the camera moves.
        Mat4 view = glm::lookAtLH(Vec3(0), -sun.toSun, up);
        Vec4 c = view * Vec4(center, 1);
        // The world size of one shadow texel: 52 units across 2048 texels make about 0.025.
        const float texel = 2 * r / float(size);
        // Moves the centre in whole steps only: with texels of 0.5, a centre at 3.7 goes to 3.5
        // and stays there until it reaches 4.
        c.x = std::floor(c.x / texel) * texel;
        c.y = std::floor(c.y / texel) * texel;
        // Depth covers 120 units to each side of the centre along the sun's direction; casters
        // beyond that are clipped and leave no shadow. The NO form gives GL's depth range of -1 to
        // 1.
        const Mat4 proj = glm::orthoLH_NO(c.x - r, c.x + r, c.y - r, c.y + r, c.z - 120.0f, c.z + 120.0f);
        return proj * view;
    }

    void DrawShadows(const Mat4& viewProjection, RenderStats& stats) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, shadowSize, shadowSize);
        // glClear leaves depth untouched while depth writing is off, so the mask is set before it.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths a little away from the sun, so that a lit surface does not
        // shade itself through rounding. Steeper surfaces are pushed further.
        glPolygonOffset(1.5f, 2.0f);
        // A mask of -1 has every bit set, so objects cast shadows whatever their layer.
        DrawDepthOnly(viewProjection, -1, true, stats);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // Serves both the shadow map and a camera's depth texture. The caller binds and clears the
    // target and sets the viewport.
    void DrawDepthOnly(const Mat4& viewProjection, int cullingMask, bool castersOnly, RenderStats& stats) {
        const Frustum frustum(viewProjection);
        depth.Use();
        glUniformMatrix4fv(depth.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
        const GLint model = depth.Uniform("uModel");
        const GlMesh* bound = nullptr;
        for (const DrawItem& d : items) {
            // Transparent materials leave no depth, so they neither cast shadows nor appear in a
            // camera's depth texture.
            if (IsTransparent(*d.material) || (castersOnly && !d.castShadows)) continue;
            // Each layer is one bit of the mask: layer 3 is drawn when the bit worth 8 is set.
            if (!(cullingMask & (1 << d.layer)) || !frustum.Sees(d.center, d.radius)) continue;
            // The list keeps equal meshes together, so remembering the last one saves most
            // rebinding of repeated objects. It starts null, so the first item always binds.
            if (d.mesh != bound) glBindVertexArray((bound = d.mesh)->vao);
            glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(d.model));
            glDrawElements(GL_TRIANGLES, d.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats.draws;
            stats.triangles += d.mesh->indexCount / 3;
        }
    }

    // The frame's uniforms of one of the surface programs (`surface` here is the one given).
    void SetSurfaceFrame(GlProgram& surface, const Camera& camera, const Mat4& viewProjection, const SunState& sun,
                         const RenderSettings& s, float time) {
        // glUniform calls act on the program in use, and each program keeps its own values, so
        // everything below is sent again for each program.
        surface.Use();
        glUniformMatrix4fv(surface.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
        glUniform3fv(surface.Uniform("uCameraPosition"), 1, glm::value_ptr(camera.transform().Position()));
        glUniform3fv(surface.Uniform("uToSun"), 1, glm::value_ptr(sun.toSun));
        glUniform3fv(surface.Uniform("uSunColor"), 1, glm::value_ptr(sun.color));
        glUniform3fv(surface.Uniform("uSkyColor"), 1, glm::value_ptr(sun.sky));
        glUniform3fv(surface.Uniform("uGroundColor"), 1, glm::value_ptr(sun.ground));
        glUniform3fv(surface.Uniform("uFogColor"), 1, glm::value_ptr(Rgb(s.skyHorizon)));
        const float far = camera.farClipPlane;
        // Keeps the fog within the far plane: with a far plane at 100, it starts no later than 50
        // and ends no later than 100.
        glUniform2f(surface.Uniform("uFogRange"), std::min(s.fogStart, far * 0.5f), std::min(s.fogEnd, far));
        glUniform1f(surface.Uniform("uTime"), time);
        // Tested again here, so a sun with shadows but no map does not make the shader look one
        // up.
        const bool shadows = sun.shadows && shadowTexture;
        glUniform1i(surface.Uniform("uShadows"), shadows);
        glUniform1f(surface.Uniform("uShadowStrength"), sun.shadowStrength);
        // Clip space to texture space.
        const Mat4 bias = glm::translate(Mat4(1), Vec3(0.5f)) * glm::scale(Mat4(1), Vec3(0.5f));
        // The scale acts first and then the shift: -1 becomes -0.5 and then 0, while 1 becomes 0.5
        // and then 1.
        glUniformMatrix4fv(surface.Uniform("uShadowMatrix"), 1, GL_FALSE,
                           glm::value_ptr(bias * sun.shadowViewProjection));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glUniform1i(surface.Uniform("uShadowMap"), 0);
        // Unit 0 holds the shadow map, so the global textures start at unit 1.
        surface.BindGlobalTextures(targets, 1);
        // The depth texture is this camera's own only when it asked for one this frame.
        glUniform1i(surface.Uniform("uHasDepthTexture"), HasFlag(camera.depthTextureMode, DepthTextureMode::Depth));
        glUniform2f(surface.Uniform("uClip"), camera.nearClipPlane, camera.farClipPlane);
        glUniform2f(surface.Uniform("uViewport"), float(camera.PixelWidth()), float(camera.PixelHeight()));
    }

    GlProgram& Patterned(SurfacePattern pattern) {
        // Indexing makes an empty entry for a new pattern, which the test below fills. The
        // reference writes straight into the map.
        std::unique_ptr<GlProgram>& program = patterned[pattern];
        if (!program) {
            // The text carries a second #define after a line break, so one WithDefine call brings
            // in both names. The enum's number goes into the shader, so its numbering and the
            // shader's must agree.
            const std::string defines = "PATTERNS\n#define PATTERN " + std::to_string(int(pattern));
            program = std::make_unique<GlProgram>(glsl::WithDefine(glsl::kSurfaceVertex, defines).c_str(),
                                                  glsl::WithDefine(glsl::kSurfaceFragment, defines).c_str(),
                                                  "patterned surface");
        }
        return *program;
    }

    GlProgram& ProgramOf(const Material& m) {
        switch (KindOf(m)) {
        case SurfaceKind::Patterned: return Patterned(m.pattern);
        case SurfaceKind::Water: return water;
        default: return surface;
        }
    }

    // A patterned material's own uniforms.
    static void SetPattern(GlProgram& program, const Material& m) {
        glUniform4f(program.Uniform("uColor2"), m.color2.r, m.color2.g, m.color2.b, m.color2.a);
        glUniform1f(program.Uniform("uPatternScale"), m.scale);
        glUniform1f(program.Uniform("uShine"), m.shine);
        glUniform1f(program.Uniform("uMetal"), m.metal);
        glUniform1f(program.Uniform("uGlow"), m.glow);
        glUniform1f(program.Uniform("uBevel"), m.bevel);
    }

    // Draws the visible items in list order and sends only the state that differs from the item
    // before. What was last sent is held in local variables, so nothing is assumed from an earlier
    // camera.
    void DrawSurfaces(const Camera& camera, const Mat4& viewProjection, const SunState& sun,
                      const RenderSettings& s, float time, RenderStats& stats) {
        const int cullingMask = camera.cullingMask;
        const Frustum frustum(viewProjection);
        GlProgram* program = nullptr;
        GLint model = -1, normal = -1, color = -1, unlit = -1;
        const GlMesh* bound = nullptr;
        int lastUnlit = -1;
        const Material* lastPattern = nullptr;
        for (const DrawItem& d : items) {
            if (!(cullingMask & (1 << d.layer)) || !frustum.Sees(d.center, d.radius)) continue;
            // The items come grouped by program (Gather): each is switched to once.
            GlProgram& wanted = ProgramOf(*d.material);
            if (&wanted != program) {
                SetSurfaceFrame(*(program = &wanted), camera, viewProjection, sun, s, time);
                // A program keeps its own uniform values, so what was sent to the last one says
                // nothing about this one. The pattern is forgotten here, and the unlit flag below
                // by -1, which equals neither 0 nor 1.
                lastPattern = nullptr;
                // Uniform locations differ between programs, so they are looked up again at each
                // switch.
                model = program->Uniform("uModel"), normal = program->Uniform("uNormalMatrix");
                color = program->Uniform("uColor"), unlit = program->Uniform("uUnlit");
                lastUnlit = -1;
            }
            // Compares values and not addresses, so separate materials with equal settings do not
            // send the pattern again.
            if (KindOf(*d.material) == SurfaceKind::Patterned &&
                (!lastPattern || !SamePattern(*lastPattern, *d.material)))
                SetPattern(*program, *(lastPattern = d.material));
            // The bound vertex array is not part of a program, so `bound` stays right across a
            // program switch.
            if (d.mesh != bound) glBindVertexArray((bound = d.mesh)->vao);
            glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(d.model));
            glUniformMatrix3fv(normal, 1, GL_FALSE, glm::value_ptr(d.normalMatrix));
            const Color& c = d.material->color;
            glUniform4f(color, c.r, c.g, c.b, c.a);
            const int isUnlit = d.material->unlit;
            if (isUnlit != lastUnlit) glUniform1i(unlit, lastUnlit = isUnlit);
            glDrawElements(GL_TRIANGLES, d.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats.draws;
            stats.triangles += d.mesh->indexCount / 3;
        }
    }

    // Objects whose tag matches a sub-shader of `shader`, drawn with that sub-shader's program.
    void DrawReplaced(const Camera& camera, const Shader& shader, const std::string& tag, const Mat4& viewProjection,
                      RenderStats& stats) {
        const Frustum frustum(viewProjection);
        // Only the upper 3x3 part of the view matrix, without its translation, as it is meant for
        // directions.
        const glm::mat3 viewRotation(camera.ViewMatrix());
        const GlMesh* bound = nullptr;
        GlProgram* current = nullptr;
        for (const DrawItem& d : items) {
            if (!(camera.cullingMask & (1 << d.layer)) || !frustum.Sees(d.center, d.radius)) continue;
            // An object whose tag value matches no sub-shader is left out of the picture
            // altogether.
            const SubShader* sub = shader.Match(tag, MaterialTag(*d.material, tag));
            if (!sub) continue;
            // A program name other than "normals" or "depth" falls back to the plain surface
            // program.
            GlProgram* program = sub->program == "normals" ? &normals : sub->program == "depth" ? &depth : &surface;
            if (program != current) {
                (current = program)->Use();
                glUniformMatrix4fv(program->Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
                glUniformMatrix3fv(program->Uniform("uViewRotation"), 1, GL_FALSE, glm::value_ptr(viewRotation));
            }
            if (d.mesh != bound) glBindVertexArray((bound = d.mesh)->vao);
            glUniformMatrix4fv(program->Uniform("uModel"), 1, GL_FALSE, glm::value_ptr(d.model));
            glUniformMatrix3fv(program->Uniform("uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(d.normalMatrix));
            const Color& c = d.material->color;
            glUniform4f(program->Uniform("uColor"), c.r, c.g, c.b, c.a);
            glDrawElements(GL_TRIANGLES, d.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats.draws;
            stats.triangles += d.mesh->indexCount / 3;
        }
    }

    void DrawSky(const Mat4& viewProjection, const SunState& sun, const RenderSettings& s, float time) {
        sky.Use();
        glUniformMatrix4fv(sky.Uniform("uInverseViewProjection"), 1, GL_FALSE,
                           glm::value_ptr(glm::inverse(viewProjection)));
        glUniform3fv(sky.Uniform("uZenith"), 1, glm::value_ptr(Rgb(s.skyZenith)));
        glUniform3fv(sky.Uniform("uHorizon"), 1, glm::value_ptr(Rgb(s.skyHorizon)));
        glUniform3fv(sky.Uniform("uToSun"), 1, glm::value_ptr(sun.toSun));
        glUniform3fv(sky.Uniform("uSunColor"), 1, glm::value_ptr(sun.color));
        glUniform1f(sky.Uniform("uTime"), time);
        // Lets a fragment at the cleared depth of 1 pass, which GL_LESS would reject. Pixels
        // already covered by nearer surfaces keep them.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glBindVertexArray(emptyVao);
        // The bound vertex array has no attributes, so the vertex shader has to make the three
        // corners by itself.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
    }

    void DrawParticles(Scene& scene, const Camera& camera, const Mat4& viewProjection, RenderStats& stats) {
        for (auto& batch : particleVertices) batch.clear();
        // Quads spanned by the camera's own axes face it whichever way it turns, so the vertices
        // are built anew for each camera.
        const Vec3 right = camera.transform().Right(), up = camera.transform().Up();
        const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (ParticleEffect* fx : scene.FindObjectsOfType<ParticleEffect>()) {
            if (fx->Particles().empty() || !(camera.cullingMask & (1 << fx->gameObject().Layer()))) continue;
            std::vector<float>& batch = particleVertices[fx->additive ? 1 : 0];
            // Travels as a vertex attribute, so effects of different shapes can share one draw
            // call.
            const float shape = float(int(fx->shape));
            for (const Particle& p : fx->Particles()) {
                const float h = p.size * 0.5f;
                // The quad's axes in the view plane, turned by the particle's angle.
                const float c = std::cos(p.angle) * h, s = std::sin(p.angle) * h;
                // A size of 2 gives h = 1: at angle 0 the axes are right and up, and after a
                // quarter turn they are up and minus right.
                const Vec3 ax = right * c + up * s, ay = up * c - right * s;
                // Two triangles that share the diagonal from corner 0 to corner 2, so a particle
                // takes six vertices or 60 floats.
                for (int k : {0, 1, 2, 0, 2, 3}) {
                    const Vec2 uv = corners[k];
                    const Vec3 v = p.position + ax * uv.x + ay * uv.y;
                    batch.insert(batch.end(),
                                 {v.x, v.y, v.z, uv.x, uv.y, p.color.r, p.color.g, p.color.b, p.color.a, shape});
                }
            }
        }
        // Returns before any GL state is touched.
        if (particleVertices[0].empty() && particleVertices[1].empty()) return;
        particle.Use();
        glUniformMatrix4fv(particle.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
        glBindVertexArray(particleVao);
        glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
        glEnable(GL_BLEND);
        // Particles are still hidden by surfaces in front of them, but do not cut holes in one
        // another.
        glDepthMask(GL_FALSE);
        // The quads wind counter-clockwise on screen while the front is set to clockwise, so
        // culling would drop them.
        glDisable(GL_CULL_FACE);
        for (int additive = 0; additive < 2; ++additive) {
            const std::vector<float>& batch = particleVertices[additive];
            if (batch.empty()) continue;
            // The second batch adds its light to what is already there. It is drawn after the
            // covering particles, so they do not paint over it.
            glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch.size() * sizeof(float)), batch.data(), GL_STREAM_DRAW);
            const GLsizei vertices = GLsizei(batch.size() / kParticleFloats);
            glDrawArrays(GL_TRIANGLES, 0, vertices);
            ++stats.draws;
            stats.triangles += vertices / 3;
        }
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    void DrawSprites(RenderStats& stats) {
        // Called back by the label drawer once it has filled spriteVertices. The program and its
        // uniforms are not set here, so they must be in place by then.
        glBindVertexArray(spriteVao);
        glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(spriteVertices.size() * sizeof(float)), spriteVertices.data(),
                     GL_STREAM_DRAW);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(spriteVertices.size() / 9));
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        ++stats.draws;
        // Nine floats times three vertices make 27 a triangle: a quad of 54 floats counts as two.
        stats.triangles += GLsizei(spriteVertices.size() / 27);
    }

    // Finds or adds the entry of a camera. The reference leads into the vector, so it holds only
    // until another camera is added.
    CameraTextures& TexturesOf(Camera& camera) {
        for (CameraTextures& t : cameraTextures)
            if (t.camera.Get() == &camera) return t;
        // Entries of cameras that are gone are swept out only when a new one has to be added,
        // which also lets go of their textures.
        std::erase_if(cameraTextures, [](const CameraTextures& t) { return !t.camera; });
        cameraTextures.push_back(CameraTextures{Handle<Camera>(&camera), nullptr, nullptr});
        return cameraTextures.back();
    }

    // The depth textures a camera asked for, drawn before the camera itself and published
    // to every shader.
    void DrawDepthTextures(Camera& camera, const Mat4& viewProjection, RenderStats& stats) {
        // A camera drawing with a replacement shader already makes an aid texture: it gets no
        // further ones (a copy of a camera that asked for them would otherwise redo them).
        if (camera.depthTextureMode == DepthTextureMode::None || camera.ReplacementShader()) return;
        CameraTextures& t = TexturesOf(camera);
        const int w = camera.PixelWidth(), h = camera.PixelHeight();
        // Makes the texture again when the camera's pixel size has changed, then leaves it bound
        // and cleared for the pass that follows.
        auto fit = [&](std::shared_ptr<RenderTexture>& rt, RenderTextureFormat format) {
            if (!rt || rt->Width() != w || rt->Height() != h)
                rt = std::make_shared<RenderTexture>(w, h, 24, format);
            targets.Bind(rt);
            glViewport(0, 0, w, h);
            glClearColor(0.5f, 0.5f, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        };
        if (HasFlag(camera.depthTextureMode, DepthTextureMode::Depth)) {
            fit(t.depth, RenderTextureFormat::Depth);
            // Takes objects that cast no shadow too, and keeps to the camera's own layers.
            DrawDepthOnly(viewProjection, camera.cullingMask, false, stats);
            // The name is global, so each camera that asks for the texture replaces the last one's
            // just before its own surfaces are drawn.
            Shader::SetGlobalTexture("_CameraDepthTexture", t.depth);
        }
        if (HasFlag(camera.depthTextureMode, DepthTextureMode::DepthNormals)) {
            fit(t.depthNormals, RenderTextureFormat::Color);
            // Looked up once and then kept for the life of the program.
            static const auto normalsShader = Shader::Find("normals");
            DrawReplaced(camera, *normalsShader, "RenderType", viewProjection, stats);
            Shader::SetGlobalTexture("_CameraDepthNormalsTexture", t.depthNormals);
        }
    }

    void DrawCamera(Scene& scene, Camera& camera, const SunState& sun, const RenderSettings& s, float time,
                    RenderStats& stats) {
        const Mat4 viewProjection = camera.ProjectionMatrix() * camera.ViewMatrix();
        // Binds targets and viewports of its own, so it has to come before this camera's target is
        // bound.
        DrawDepthTextures(camera, viewProjection, stats);
        if (camera.targetTexture) targets.Bind(camera.targetTexture);
        else glBindFramebuffer(GL_FRAMEBUFFER, 0), drewScreen = true;
        glViewport(0, 0, camera.PixelWidth(), camera.PixelHeight());
        GLbitfield clear = 0;
        if (camera.clearFlags == CameraClearFlags::Skybox || camera.clearFlags == CameraClearFlags::SolidColor) {
            // A skybox camera is cleared to the horizon colour first, and the sky is drawn over
            // that later.
            const Color& c = camera.clearFlags == CameraClearFlags::Skybox ? s.skyHorizon : camera.backgroundColor;
            glClearColor(c.r, c.g, c.b, c.a);
            clear |= GL_COLOR_BUFFER_BIT;
        }
        // Every setting but Nothing clears the depth, so a camera can draw over an earlier picture
        // without being hidden by it.
        if (camera.clearFlags != CameraClearFlags::Nothing) clear |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        if (clear) glClear(clear);
        ++stats.cameras;

        // A replacement pass ends here: no sky, particles or labels are added to its picture.
        if (const Shader* replacement = camera.ReplacementShader()) {
            DrawReplaced(camera, *replacement, camera.ReplacementTag(), viewProjection, stats);
            return;
        }
        DrawSurfaces(camera, viewProjection, sun, s, time, stats);
        // Drawn after the surfaces, so the depth test spares the sky pixels they cover.
        if (camera.clearFlags == CameraClearFlags::Skybox) DrawSky(viewProjection, sun, s, time);
        // Particles write no depth, so a sky drawn after them would paint over them.
        DrawParticles(scene, camera, viewProjection, stats);
        // The label drawer fills spriteVertices and calls back to DrawSprites, which owns the
        // buffer and the blending state.
        labels.Draw(scene, camera, viewProjection, sprite, [&] { DrawSprites(stats); }, spriteVertices);
    }
};

Renderer::Renderer() : _impl(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

std::string Renderer::Description() {
    // glGetString gives null when no context is current, hence the "?" in its place.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(version ? version : "?") + " on " + (renderer ? renderer : "?");
}

void Renderer::OnDraw(World& world) { Draw(world.ActiveScene(), float(world.Clock().time)); }

// Draws one whole frame. Statistics start from zero, so they count this frame alone, with its
// shadow and depth passes included.
void Renderer::Draw(Scene& scene, float time) {
    Impl& g = *_impl;
    _stats = RenderStats{};
    g.drewScreen = false;
    g.Gather(scene);
    SunState sun = g.Lights(scene);
    const std::vector<Camera*> cameras = Camera::AllInRenderOrder(scene);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes wind counter-clockwise seen from outside in a right-handed view; drawn in the
    // engine's left-handed space they come out clockwise on screen.
    glFrontFace(GL_CW);

    // Size 0 when the sun casts no shadows, which makes EnsureShadowMap free the map.
    const int shadowSize = sun.shadows ? settings.shadowMapSize : 0;
    g.EnsureShadowMap(shadowSize);
    // Goes false when the settings ask for a map of size 0, so the shadow pass and the shaders
    // agree.
    sun.shadows = sun.shadows && g.shadowTexture;
    if (sun.shadows) {
        // There is one shadow map a frame, fitted to the main camera and shared by the rest.
        // Without a main camera, the last in render order is used.
        Camera* eye = Camera::Main();
        if (!eye && !cameras.empty()) eye = cameras.back();
        sun.shadowViewProjection = g.FitShadow(sun, eye, settings.shadowDistance, shadowSize);
        g.DrawShadows(sun.shadowViewProjection, _stats);
    }
    for (Camera* camera : cameras) g.DrawCamera(scene, *camera, sun, settings, time, _stats);
    if (!g.drewScreen) {
        // No camera draws to the screen: show the sky colour rather than last frame's pixels.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, Screen::Width(), Screen::Height());
        glClearColor(settings.skyHorizon.r, settings.skyHorizon.g, settings.skyHorizon.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The screens over the world.
    if (settings.drawScreens) g.ui.Draw(scene, time, _stats.draws, _stats.triangles);
    glBindVertexArray(0);
    // Comes after the last draw, because the items point at cached meshes until then; the next
    // Gather builds them anew.
    g.meshes.DropUnused();
    g.targets.DropUnused();
}

namespace {
// The bound framebuffer's pixels, RGBA rows from the top.
std::vector<std::uint8_t> ReadBound(int width, int height) {
    std::vector<std::uint8_t> rows(std::size_t(width) * height * 4);
    // Rows follow one another without padding, which the stride below counts on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL's rows run from the bottom; pictures run from the top.
    const std::size_t stride = std::size_t(width) * 4;
    std::vector<std::uint8_t> top(rows.size());
    // Turns the rows over: in a picture three rows high, row 0 is copied from row 2 and row 1
    // stays in place.
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.data() + std::size_t(height - 1 - y) * stride, stride, top.data() + std::size_t(y) * stride);
    return top;
}
} // namespace

std::vector<std::uint8_t> Renderer::ReadScreen(int& width, int& height) const {
    width = Screen::Width();
    height = Screen::Height();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ReadBound(width, height);
}

std::vector<std::uint8_t> Renderer::ReadTexture(const std::shared_ptr<RenderTexture>& texture) {
    // A null texture, or a depth one with no colours to read, gives an empty result.
    if (!texture || texture->Format() != RenderTextureFormat::Color) return {};
    _impl->targets.Bind(texture);
    std::vector<std::uint8_t> pixels = ReadBound(texture->Width(), texture->Height());
    // Leaves the screen bound, so drawing that follows does not land in the texture.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return pixels;
}

std::size_t Renderer::UploadedMeshCount() const { return _impl->meshes.Size(); }

bool Renderer::SaveScreenshot(const std::string& path) const {
    int w = 0, h = 0;
    // A screen of no size gives no pixels, which WritePng logs and answers with false.
    const std::vector<std::uint8_t> pixels = ReadScreen(w, h);
    return WritePng(path, w, h, pixels);
}

} // namespace engine
