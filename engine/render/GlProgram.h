#pragma once
// One linked GLSL ES program with its uniform locations looked up once.
#include <GLES3/gl3.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class GlTargets;

class GlProgram {
public:
    // Compiles and links; a failure is logged with the GL's message and leaves the
    // program empty (drawing with it does nothing).
    GlProgram(const char* vertex, const char* fragment, std::string name);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    bool Ok() const { return _id != 0; }
    void Use() const { glUseProgram(_id); }
    // -1 when the program has no such uniform (GL then ignores the value).
    GLint Uniform(const std::string& name);
    // Binds every global texture the program samples (its samplers named "_...") to
    // texture units from `firstUnit` on.
    void BindGlobalTextures(GlTargets& targets, int firstUnit);

private:
    GLuint _id = 0;
    std::string _name;
    std::unordered_map<std::string, GLint> _uniforms;
    std::vector<std::pair<std::string, GLint>> _globalSamplers;
};

} // namespace engine
