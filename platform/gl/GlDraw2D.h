#pragma once
// What the GUI, text, trail and post units share: one textured, vertex-coloured program,
// a streaming vertex buffer, and GPU copies of 2D textures. GL-side only; needs a current context.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/Math.h"
#include "platform/Texture.h"

namespace pf::gl {

// The shared program's GLSL: position (location 0; a vec2 reads with z = 0), uv (1), colour (2);
// uniforms u_mvp and u_tex.
extern const char* const kDraw2DVertexSource;
extern const char* const kDraw2DFragmentSource;

// Vertex of the shared program: position (x, y, z), texture coordinate, colour.
struct Vertex2D {
    float x, y, z;
    float u, v;
    float r, g, b, a;
};

class Draw2D {
public:
    // Builds the program and buffers; check ok().
    Draw2D();
    ~Draw2D();
    Draw2D(const Draw2D&) = delete;
    Draw2D& operator=(const Draw2D&) = delete;
    bool ok() const { return program_ != 0; }

    // Binds the program with a transform; texture unit 0 holds the image.
    void begin(const Mat4& mvp);
    // Triangles (three vertices each) with the bound texture.
    void draw(const Vertex2D* vertices, size_t count, unsigned texture);

    // The GPU copy of a 2D texture (uploaded again when its version moves), or white.
    unsigned texture(const TexturePtr& t);
    unsigned white() const { return white_; }
    int uploads() const { return uploads_; }

private:
    struct Cached {
        std::weak_ptr<Texture> source;
        uint64_t version = ~uint64_t(0);
        unsigned id = 0;
    };
    unsigned program_ = 0, vao_ = 0, vbo_ = 0, white_ = 0;
    int mvp_ = -1, tex_ = -1;
    std::map<uint64_t, Cached> textures_;
    int uploads_ = 0;
};

}  // namespace pf::gl
