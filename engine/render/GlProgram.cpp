/*
 * Turns a pair of GLSL texts into a linked GL program and serves its uniforms. The constructor
 * compiles both stages, links them and lists the active sampler2D uniforms whose names start with
 * an underscore; a failed stage or link leaves _id at 0. Uniform looks locations up by name on
 * first request, while BindGlobalTextures walks the sampler list and gets each texture through
 * Shader and GlTargets.
 */
#include "engine/render/GlProgram.h"

#include "engine/base/Log.h"
#include "engine/render/GlTargets.h"
#include "engine/render/Shader.h"

namespace engine {
namespace {

GLuint Compile(GLenum kind, const char* source, const std::string& name) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error("shader \"" + name + "\" (" + (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                   ") does not compile: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

GlProgram::GlProgram(const char* vertex, const char* fragment, std::string name) : _name(std::move(name)) {
    const GLuint v = Compile(GL_VERTEX_SHADER, vertex, _name), f = Compile(GL_FRAGMENT_SHADER, fragment, _name);
    if (!v || !f) {
        // One stage may have compiled while the other failed, and its shader object must still be
        // released.
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return;
    }
    _id = glCreateProgram();
    glAttachShader(_id, v);
    glAttachShader(_id, f);
    glLinkProgram(_id);
    // Attached shaders are only marked here; GL frees them together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(_id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(_id, sizeof log, nullptr, log);
        Log::Error("shader \"" + _name + "\" does not link: " + log);
        glDeleteProgram(_id);
        _id = 0;
        return;
    }
    GLint count = 0;
    glGetProgramiv(_id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char uniform[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(_id, GLuint(i), sizeof uniform, nullptr, &size, &type, uniform);
        if (uniform[0] == '_' && type == GL_SAMPLER_2D)
            _globalSamplers.emplace_back(uniform, glGetUniformLocation(_id, uniform));
    }
}

GlProgram::~GlProgram() {
    if (_id) glDeleteProgram(_id);
}

GLint GlProgram::Uniform(const std::string& name) {
    auto it = _uniforms.find(name);
    if (it != _uniforms.end()) return it->second;
    // A miss is stored as -1 too, so GL is asked at most once per name.
    const GLint location = _id ? glGetUniformLocation(_id, name.c_str()) : -1;
    _uniforms.emplace(name, location);
    return location;
}

// Call Use() first, because glUniform1i writes to the program in use. With firstUnit 3, two
// samplers take units 3 and 4; unit 0 is active again at the end.
void GlProgram::BindGlobalTextures(GlTargets& targets, int firstUnit) {
    int unit = firstUnit;
    for (const auto& [name, location] : _globalSamplers) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, targets.TextureOf(Shader::GetGlobalTexture(name)));
        glUniform1i(location, unit++);
    }
    glActiveTexture(GL_TEXTURE0);
}

} // namespace engine
