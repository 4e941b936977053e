#pragma once
// Compiling and linking GLSL programs, shared by every GL unit (renderer, 2D, GUI, post).
// GL-side only; needs a current context.
#include <string>
#include <string_view>

namespace pf::gl {

// One stage (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER); 0 with the stage and log in `why` on failure.
unsigned compileShader(unsigned type, const char* source, std::string& why);

// Compiles and links; 0 with the reason in `why` on failure.
unsigned buildProgram(const char* vertexSource, const char* fragmentSource, std::string& why);

// An RGBA8 texture of w x h for drawing into: linear filtering, clamped edges, no mip levels;
// left bound to GL_TEXTURE_2D.
unsigned makeTargetTexture(int width, int height);

// GLSL for fragment shaders (after the version and precision lines): the light and fog
// uniforms the renderer uploads, plus
//   float lightToward(int i, vec3 world, out vec3 l)  direction to light i and its attenuation
//   vec3 lightColorAt(int i, vec3 world)               light i's colour there, through its cookie
//   vec3 applyFog(vec3 rgb, float depth)               the scene fog at a camera-space depth
// so every program lights and fogs exactly as the built-in one does.
extern const char* const kGlslLightsAndFog;

// A registered program's source with each `#include "part"` line (platform/GpuPrograms.h)
// replaced by the part's text; false with the unknown part named in `why`.
bool expandIncludes(std::string_view source, std::string& out, std::string& why);

// Texture unit the renderer keeps the light cookies on (an array texture, a layer per cookie).
inline constexpr int kCookieTextureUnit = 15;

}  // namespace pf::gl
