#pragma once
// GPU programs by shader name, kept apart from any renderer. Rooms bring the code for their own
// shader names here; a renderer backend compiles a registered program the first time a material
// of that shader is drawn and binds the material's values to it by uniform name:
//   float  NAME         material float (own value, else the shader's default, else the global)
//   vec4   NAME         material colour or vector, same fall-backs
//   sampler2D NAME      material texture; white when none
//   vec4   NAME_ST      that texture's scale (xy) and offset (zw)
//   float  NAME_On      1 when a real 2D texture is bound under NAME, else 0
// plus the renderer's own u_* uniforms (matrices, lights, fog, ambient) and
//   vec3 u_cameraPos, float u_linear (1 in linear colour space), float u_time (game time),
//   vec4 u_viewport (the camera's pixel rectangle: x, y, width, height; gl_FragCoord over it
//   gives the screen position 0..1), and for a projector's pass mat4 u_projector (world to the
//   projector's clip space).
//
// Sources are complete GLSL ES 3.00 (starting with "#version 300 es"). A line of its own
//   #include "renderer/lights_and_fog"        (kIncludeLightsAndFog)
// is replaced by the renderer with the light and fog uniforms it uploads plus
//   float lightToward(int i, vec3 world, out vec3 l)  direction to light i and its attenuation
//   vec3 lightColorAt(int i, vec3 world)               light i's colour there, through its cookie
//   vec3 applyFog(vec3 rgb, float depth)               the scene fog at a camera-space depth
// so a program lights and fogs exactly as the built-in one does. Any other include fails the build
// of that program (logged; the built-in program draws instead).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

struct ProgramSource {
    std::string vertex;
    std::string fragment;
};

inline constexpr std::string_view kLightsAndFogPart = "renderer/lights_and_fog";
inline constexpr const char* kIncludeLightsAndFog = "#include \"renderer/lights_and_fog\"\n";

// Adds or replaces the program for a shader name; renderers already running recompile it
// on next use.
void registerProgram(std::string shaderName, std::string vertexSource, std::string fragmentSource);
void unregisterProgram(std::string_view shaderName);
std::optional<ProgramSource> findProgram(std::string_view shaderName);
// Bumped by every (un)registration, so renderers know when to look again.
unsigned programRegistryVersion();
std::vector<std::string> registeredProgramNames();

}  // namespace pf
