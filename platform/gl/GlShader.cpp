#include "platform/gl/GlShader.h"

#include <GLES3/gl3.h>

namespace pf::gl {

unsigned compileShader(unsigned type, const char* source, std::string& why) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        why = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

unsigned buildProgram(const char* vertexSource, const char* fragmentSource, std::string& why) {
    GLuint v = compileShader(GL_VERTEX_SHADER, vertexSource, why);
    if (!v) return 0;
    GLuint f = compileShader(GL_FRAGMENT_SHADER, fragmentSource, why);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        why = std::string("link: ") + buf;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace pf::gl
