/*
 * Draws coloured, textured triangle lists with one shader program and keeps GPU copies of 2D
 * textures for it. A caller selects the program and matrix with begin, asks texture for a GL name,
 * then passes that name and its vertices to draw. The cache is keyed by texture id and watches
 * each source through a weak pointer, so it doesn't keep textures alive. A GL context must be
 * current for construction, use and destruction.
 */
#include "platform/gl/GlDraw2D.h"

#include <GLES3/gl3.h>

#include <cstddef>
#include <vector>

#include "platform/Log.h"
#include "platform/gl/GlShader.h"

namespace pf::gl {

const char* const kDraw2DVertexSource = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_mvp;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_mvp * vec4(a_position, 1.0);
}
)";

const char* const kDraw2DFragmentSource = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
out vec4 o_color;
void main() { o_color = v_color * texture(u_tex, v_uv); }
)";

// When the program fails to build, the members keep their zero defaults; ok() then reports false
// and draw returns at once.
Draw2D::Draw2D() {
    std::string why;
    GLuint p = buildProgram(kDraw2DVertexSource, kDraw2DFragmentSource, why);
    if (!p) {
        log::error("GL 2D drawing: program failed: " + why);
        return;
    }
    program_ = p;
    mvp_ = glGetUniformLocation(p, "u_mvp");
    tex_ = glGetUniformLocation(p, "u_tex");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    auto stride = GLsizei(sizeof(Vertex2D));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex2D, r)));
    glBindVertexArray(0);
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    // The shader multiplies vertex colour by texel, so an all-white texel leaves the vertex colour
    // unchanged and untextured shapes need no second program.
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

Draw2D::~Draw2D() {
    for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
    if (program_) glDeleteProgram(program_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (white_) glDeleteTextures(1, &white_);
}

void Draw2D::begin(const Mat4& mvp) {
    glUseProgram(program_);
    glUniformMatrix4fv(mvp_, 1, GL_FALSE, &mvp[0][0]);
    glUniform1i(tex_, 0);
}

// A texture name of 0 falls back to white. Each call replaces the buffer's whole contents, so
// vertices don't outlive the call.
void Draw2D::draw(const Vertex2D* vs, size_t count, unsigned texture) {
    if (!program_ || count == 0) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture ? texture : white_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * sizeof(Vertex2D)), vs, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(count));
    glBindVertexArray(0);
}

unsigned Draw2D::texture(const TexturePtr& t) {
    auto* t2 = dynamic_cast<Texture2D*>(t.get());
    // Level 0 must hold exactly width x height texels, or glTexImage2D could read past the end: a
    // 4x4 texture with 15 texels gets white instead.
    if (!t2 || t2->width() <= 0 || t2->height() <= 0 || t2->data(0).size() != size_t(t2->width()) * size_t(t2->height()))
        return white_;
    // Drop copies whose source is gone, so the cache follows the textures in play.
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.source.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    // A first lookup inserts an entry with id 0 and an all-ones version, which leads to a new GL
    // name and an upload.
    Cached& c = textures_[t2->id()];
    if (!c.id) glGenTextures(1, &c.id);
    glBindTexture(GL_TEXTURE_2D, c.id);
    // The owner is compared as well as the version, so a different object under the same id is
    // uploaded too.
    if (c.version != t2->version() || c.source.lock() != t) {
        c.source = t;
        c.version = t2->version();
        ++uploads_;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t2->width(), t2->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t2->data(0).data());
        // Only level 0 exists, so the minifying filter must be one without mipmaps; GL's default
        // would leave the texture incomplete.
        GLint f = t2->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        GLint wrap = t2->wrapMode == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }
    return c.id;
}

}  // namespace pf::gl
