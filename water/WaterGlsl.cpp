/*
 * Assembles the GLSL ES 3.00 programs for the water surface, the camera's effect planes and the
 * caustic projector, and registers them by shader name. For a surface, the name decides the
 * variant, the variant becomes #define lines, and these go between the shared header and the
 * shader body. The vertex height code is generated from kHeightLayers, so that the drawn waves
 * follow the same table as the CPU's height query. registerWaterGlsl is the entry that ties these
 * steps together.
 */
#include "water/WaterGlsl.h"

#include <sstream>

#include "platform/GpuPrograms.h"
#include "water/WaterShaders.h"

namespace water {

namespace {

bool endsWith(const std::string& s, const char* suffix) {
    const std::string t(suffix);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Writes a float as a GLSL literal. GLSL ES does not turn ints into floats by itself, so 2 has to
// appear as "2.0"; text that already has a point or an exponent, such as "1e-05", is left as it
// is.
std::string floatText(float f) {
    std::ostringstream o;
    // A global locale with a decimal comma would otherwise produce text that does not compile as
    // GLSL.
    o.imbue(std::locale::classic());
    // Nine significant digits are enough to give back exactly the same float.
    o.precision(9);
    o << f;
    std::string s = o.str();
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// The #version line has to be the very first of a GLSL ES 3.00 source, so this goes in front of
// everything else. The float precision is needed because fragment shaders have no default for it.
const char* kHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";

// The height function, written from kHeightLayers so it cannot drift from the table.
std::string heightFunction() {
    std::ostringstream s;
    // The _On uniform tells the shader whether a texture is bound; at 0 waveHeight returns 0 and
    // the water is drawn flat.
    s << "uniform sampler2D " << kHeightTexture << ";\n"
      << "uniform float " << kHeightTexture << "_On;\n"
      << "uniform float " << kHeightProjection << ";\n"
      << "uniform float u_linear;\n";
    for (const HeightLayerMapping& m : kHeightLayers) {
        s << "uniform vec4 " << m.scaleTexture << "_ST;\n";
        for (const char* n : {m.offsetA[0], m.offsetA[1], m.offsetB[0], m.offsetB[1], m.heightProperty})
            s << "uniform float " << n << ";\n";
    }
    // texelFetch reads one texel without filtering, so the wrapping must be done by hand. With 64
    // texels, 2.25 becomes 144 and then 16, while -0.25 becomes -16 and then 48. waveRed turns the
    // stored red into linear light when u_linear is set, so 0.5 becomes about 0.214; otherwise it
    // multiplies by a fixed factor.
    s << R"(
// Like the CPU: coordinate times size brought within one period (fmod), truncated, wrapped.
int texelIndex(float coord, int size) {
    float n = float(size);
    float x = coord * n;
    x = x - n * trunc(x / n);
    int i = int(x);
    if (i < 0) i += size;
    if (i >= size) i -= size;
    return i;
}
float waveRed(vec2 uv) {
    ivec2 size = textureSize()" << kHeightTexture << R"(, 0);
    float r = texelFetch()" << kHeightTexture << R"(, ivec2(texelIndex(uv.x, size.x), texelIndex(uv.y, size.y)), 0).r;
    if (u_linear > 0.5) return r <= 0.04045 ? r / 12.92 : pow((r + 0.055) / 1.055, 2.4);
    return r * )" << floatText(kGammaRedFactor) << R"(;
}
float waveHeight(vec2 c) {
    if ()" << kHeightTexture << R"(_On < 0.5) return 0.0;
    float h = 0.0;
    vec2 k;
    float s1, s2;
)";
    // Each layer adds two samples of the same texture, one shifted forwards by offset A and one
    // backwards by offset B and half a tile. Their sum is cut off at 1 before the layer's height
    // is applied: 0.7 + 0.6 counts as 1, so a layer adds no more than its height property. The
    // factor is written in as a literal, so a changed table needs the program built again.
    for (const HeightLayerMapping& m : kHeightLayers) {
        const std::string f = floatText(m.factor);
        s << "    k = " << m.scaleTexture << "_ST.xy;\n"
          << "    s1 = waveRed(vec2(c.x * k.x * " << f << " + " << m.offsetA[0] << ", c.y * k.y * " << f << " + "
          << m.offsetA[1] << "));\n"
          << "    s2 = waveRed(vec2(c.x * k.x * " << f << " - " << m.offsetB[0] << " - 0.5, c.y * k.y * " << f
          << " - " << m.offsetB[1] << " - 0.5));\n"
          << "    h += " << m.heightProperty << " * clamp(s1 + s2, 0.0, 1.0);\n";
    }
    // The projection scales the sum of all layers once, which is why the fragment body multiplies
    // by it too when it works out the highest possible wave.
    s << "    return h * " << kHeightProjection << ";\n}\n";
    return s.str();
}

// Relies on waveHeight, so heightFunction's text has to come before it. The height is taken from
// the mesh's uv and added after the model transform, so the model's scale does not stretch the
// waves. v_height passes the same value on for the crest colour and foam.
const char* kVertexBody = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
uniform mat4 u_view;
uniform mat4 u_projection;
uniform mat3 u_normalMatrix;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out float v_depth;
out float v_height;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
#ifdef WATER_FLAT
    float h = 0.0;
#else
    float h = waveHeight(a_uv);
#endif
    // Heights are world metres above the collider's plane, as the CPU query adds them.
    world.y += h;
    vec4 view = u_view * world;
    v_world = world.xyz;
    v_normal = u_normalMatrix * a_normal;
    v_uv = a_uv;
    v_depth = view.z;
    v_height = h;
    gl_Position = u_projection * view;
}
)";

// Colour: low/high colour by wave height, depth colour by the view path through the water,
// a fresnel tint towards the reflection colour, lights, crest foam, fog. A colour the surface
// never fed (all zero) reads the program's own default instead of black.
const char* kFragmentBody = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in float v_depth;
in float v_height;
uniform vec3 u_cameraPos;
uniform vec4 _HighColor;
uniform vec4 _LowColor;
uniform vec4 _DepthColor;
uniform vec4 _UnderColor;
uniform vec4 _FoamColor;
uniform vec4 _DynReflColor;
uniform vec4 _SpecColorH;
uniform float _OverallBright;
uniform float _OverallTrans;
uniform float _DepthAmt;
uniform float _FoamSpread;
uniform float _HeightFoamAmount;
uniform float _UnderFogDist;
uniform float _BumpStrength;
uniform sampler2D _Surface2;
uniform float _Surface2_On;
uniform vec4 _Surface2_ST;
uniform sampler2D _FoamTex;
uniform float _FoamTex_On;
uniform vec4 _FoamTex_ST;
uniform sampler2D _ReflectionTex;
uniform float _ReflectionTex_On;
uniform float useReflection;
uniform sampler2D _FlowMap;
uniform float _FlowMap_On;
uniform vec4 _FlowMapArea;
uniform float _ShallowFoamAmt;
uniform vec4 u_viewport;
out vec4 o_color;

vec4 fed(vec4 c, vec4 fallback) { return dot(abs(c), vec4(1.0)) > 0.0 ? c : fallback; }

// The shore map where this point lies: red = nearness of the ground within the wave range,
// green = within the shore range (see Undara_flowGenerator: texel (R - xi, R - yi) holds the
// sample at start + (xi, yi) * spacing). Open water (0, 0) where there is none.
vec2 shoreAt(vec3 world) {
    if (_FlowMap_On < 0.5 || _FlowMapArea.z <= 0.0 || _FlowMapArea.w <= 0.0) return vec2(0.0);
    vec2 size = vec2(textureSize(_FlowMap, 0));
    vec2 uv = 1.0 - (world.xz - _FlowMapArea.xy) / _FlowMapArea.zw + 0.5 / size;
    vec2 m = texture(_FlowMap, uv).rg;
    // With no ground in reach the map says "shore" (green 1) but nothing is near: no foam.
    return vec2(m.r, m.r > 0.001 ? m.g : 0.0);
}

void main() {
    float amp = max(_undara_DeepWaveHeight + _undara_DetailHeight, 1e-4) * max(_undara_HeightProjection, 1e-4);
    vec2 shore = shoreAt(v_world);
    // Shallow water calms: less crest and less ripple in the shading (the drawn height stays
    // what floating bodies feel).
    float calm = 1.0 - 0.7 * shore.y;
    float crest = clamp(v_height / amp, 0.0, 1.0) * calm;
    // Facet normal of the displaced surface, then the detail normal map (xz in rg, up in b).
    vec3 n = normalize(cross(dFdy(v_world), dFdx(v_world)));
    if (n.y < 0.0) n = -n;
    if (_Surface2_On > 0.5) {
        vec3 d = texture(_Surface2, v_uv * _Surface2_ST.xy + _Surface2_ST.zw).rgb * 2.0 - 1.0;
        float bump = (_BumpStrength > 0.0 ? _BumpStrength : 0.2) * calm;
        n = normalize(n + vec3(d.r, 0.0, d.g) * bump);
    }
    vec3 toEye = u_cameraPos - v_world;
    float dist = length(toEye);
    vec3 v = dist > 1e-5 ? toEye / dist : vec3(0.0, 1.0, 0.0);
#ifdef WATER_UNDER
    n = -n;
#endif
    float cosv = clamp(dot(n, v), 0.0, 1.0);
    float fresnel = 0.02 + 0.98 * pow(1.0 - cosv, 5.0);

    vec4 high = fed(_HighColor, vec4(0.25, 0.5, 1.0, 0.75));
    vec4 low = fed(_LowColor, vec4(0.05, 0.2, 0.35, 0.85));
    vec4 deepC = fed(_DepthColor, vec4(0.0, 0.08, 0.18, 1.0));
    vec4 base = mix(low, high, crest);
    // Longer paths through the water (grazing views) take on more of the depth colour.
    float absorb = (_DepthAmt > 0.0 ? _DepthAmt : 6.25) * 0.015;
    float path = 1.0 / max(cosv, 0.15);
    float depthMix = (1.0 - exp(-absorb * path)) * deepC.a;
    vec3 rgb = mix(base.rgb, deepC.rgb, depthMix);

    vec3 light = u_ambient;
    vec3 specular = vec3(0.0);
    vec4 specC = fed(_SpecColorH, vec4(1.0, 1.0, 1.0, 0.6));
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (i >= u_lightCount) break;
        vec3 l;
        float atten = lightToward(i, v_world, l);
        vec3 lc = lightColorAt(i, v_world);
        light += lc * max(dot(n, l), 0.0) * atten;
        vec3 hv = normalize(l + v);
        specular += lc * pow(max(dot(n, hv), 0.0), 80.0) * atten;
    }
    rgb = rgb * light + specular * specC.rgb * specC.a;

#ifdef WATER_UNDER
    vec4 under = fed(_UnderColor, vec4(0.2, 0.2, 1.0, 1.0));
    // Past the critical angle the surface mirrors the water below.
    float inside = smoothstep(0.55, 0.75, 1.0 - cosv);
    rgb = mix(rgb, under.rgb * (u_ambient + 0.3), inside);
    float fogK = max(_UnderFogDist, 0.0) + 0.05;
    rgb = mix(under.rgb * 0.5, rgb, exp(-fogK * dist));
    float alpha = mix(0.6, 1.0, inside);
#else
    vec4 refl = fed(_DynReflColor, vec4(1.0, 1.0, 1.0, 0.4));
    vec3 sky = u_fogMode != 0 ? u_fogColor.rgb : vec3(0.7, 0.8, 0.95);
    float reflK = clamp(fresnel * (0.5 + refl.a), 0.0, 1.0);
    if (useReflection > 0.5 && _ReflectionTex_On > 0.5 && u_viewport.z > 0.0) {
        // The mirrored scene, at this pixel's place on the screen, shaken by the ripples.
        vec2 suv = (gl_FragCoord.xy - u_viewport.xy) / u_viewport.zw + n.xz * 0.03;
        sky = texture(_ReflectionTex, clamp(suv, vec2(0.001), vec2(0.999))).rgb;
        reflK = clamp(0.15 + fresnel * (0.6 + refl.a), 0.0, 0.9);
    }
    rgb = mix(rgb, sky * refl.rgb, reflK);
    float alpha = mix(base.a, 1.0, max(fresnel, reflK * 0.5));

    // Crest foam: the top of each wave, broken up by the foam texture when there is one.
    vec4 foamC = fed(_FoamColor, vec4(0.9, 0.9, 0.9, 0.9));
    float spread = _FoamSpread > 0.0 ? _FoamSpread : 0.3;
    float foam = clamp((crest - (1.0 - spread)) / spread, 0.0, 1.0);
    foam *= clamp((_HeightFoamAmount > 0.0 ? _HeightFoamAmount : 5.0) * 0.2, 0.0, 1.0);
    if (_FoamTex_On > 0.5) foam *= texture(_FoamTex, v_uv * _FoamTex_ST.xy + _FoamTex_ST.zw).r * 1.6;
    // Shore foam: where the ground is near, broken up and drifting with the foam texture.
    float shallow = shore.y * (_ShallowFoamAmt > 0.0 ? _ShallowFoamAmt : 1.0);
    if (shallow > 0.0) {
        float pattern = _FoamTex_On > 0.5 ? texture(_FoamTex, v_uv * _FoamTex_ST.xy * 2.0 + _FoamTex_ST.zw).r : 0.6;
        foam = max(foam, clamp(shallow * (0.35 + pattern * 1.2) - 0.15, 0.0, 1.0));
    }
    foam = clamp(foam, 0.0, 1.0) * foamC.a;
    rgb = mix(rgb, foamC.rgb * (u_ambient + light * 0.8), foam);
    alpha = max(alpha, foam);
#endif
    rgb *= _OverallBright > 0.0 ? _OverallBright : 1.0;
    alpha *= _OverallTrans > 0.0 ? _OverallTrans : 1.0;

    rgb = applyFog(rgb, v_depth);
    o_color = vec4(rgb, clamp(alpha, 0.0, 1.0));
}
)";

// Turns the variant into the symbols that the shader bodies test with #ifdef. Leaving a symbol out
// is what switches it off; a define with the value 0 would still count as set.
std::string defines(const WaterProgramVariant& v) {
    std::string d;
    if (v.underWater) d += "#define WATER_UNDER 1\n";
    if (v.flat) d += "#define WATER_FLAT 1\n";
    return d;
}

}  // namespace

// Decides from the name alone whether this is a surface program and of which kind. The name must
// match an entry of kSurfaceShaderNames exactly. On false, out is left untouched, so callers must
// check the result before using it.
bool waterProgramVariant(const std::string& name, WaterProgramVariant& out) {
    bool surface = false;
    for (const char* n : kSurfaceShaderNames)
        if (name == n) surface = true;
    // Names with "effect_" are refused even when they are in the list, because they get the effect
    // plane program and not the water body.
    if (!surface || name.find("effect_") != std::string::npos) return false;
    // The two flags are independent: "_under" may stand anywhere in the name, while the mobile
    // endings count only at the very end, so one name can set both.
    out.underWater = name.find("_under") != std::string::npos;
    out.flat = endsWith(name, "_ios") || endsWith(name, "_android");
    return true;
}

// The order matters: the version line first, then the defines, and the height function before the
// body that calls it. heightFunction declares the height uniforms itself, so they must not be
// added here again.
std::string waterVertexSource(const WaterProgramVariant& v) {
    return std::string(kHeader) + defines(v) + heightFunction() + kVertexBody;
}

// The body scales crests by the highest possible wave: with layer heights 1 and 0.2, projection 1
// and a height of 0.6, the crest is 0.5 in open water, and 0.15 where the shore value is 1. With a
// foam spread of 0.3, crest foam starts at 0.7 and is half strength at 0.85 before the other foam
// factors.
std::string waterFragmentSource(const WaterProgramVariant& v) {
    // The fragment side reads the height uniforms too (for the crest ratio).
    std::string heights;
    // The body names _undara_DeepWaveHeight and _undara_DetailHeight directly, so the table must
    // go on supplying both; renaming one there without the body would stop the shader from
    // compiling.
    for (const HeightLayerMapping& m : kHeightLayers) heights += std::string("uniform float ") + m.heightProperty + ";\n";
    heights += std::string("uniform float ") + kHeightProjection + ";\n";
    // The body uses u_ambient, MAX_LIGHTS, lightToward and applyFog without declaring them, so the
    // lights and fog text has to come before it.
    return std::string(kHeader) + defines(v) + pf::kIncludeLightsAndFog + heights + kFragmentBody;
}

namespace {
// The camera's refraction, droplet and fade planes sit right in front of the lens: drawn as a
// capped tint of their depth colour, never as an opaque card over the whole view.
const char* kEffectPlaneVertex = R"(
layout(location = 0) in vec3 a_position;
uniform mat4 u_model;
uniform mat4 u_view;
uniform mat4 u_projection;
void main() { gl_Position = u_projection * u_view * u_model * vec4(a_position, 1.0); }
)";
// An alpha of 0.2 passes unchanged, while 1 is drawn as 0.35.
const char* kEffectPlaneFragment = R"(
uniform vec4 _DepthColorB;
out vec4 o_color;
void main() { o_color = vec4(_DepthColorB.rgb, clamp(_DepthColorB.a, 0.0, 0.35)); }
)";
}  // namespace

namespace {
// Caustic light thrown by a projector: the frame tiles over the ground in world metres, shows
// only below the water line, fades with depth and is added onto what is drawn.
const char* kCausticVertex = R"(
layout(location = 0) in vec3 a_position;
uniform mat4 u_model;
uniform mat4 u_view;
uniform mat4 u_projection;
uniform mat4 u_projector;
out vec3 v_world;
out vec4 v_proj;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_proj = u_projector * world;
    gl_Position = u_projection * u_view * world;
}
)";
const char* kCausticFragment = R"(
in vec3 v_world;
in vec4 v_proj;
uniform sampler2D _Caustic;
uniform float _Caustic_On;
uniform vec4 _CausticColor;
uniform float _CausticsScale;
uniform float _CausticIntensity;
uniform float _CausticsIntensity;
uniform float _HeightCut;
uniform float _UnderwaterCut;
out vec4 o_color;
void main() {
    vec3 p = v_proj.xyz / v_proj.w;
    if (v_proj.w <= 0.0 || any(greaterThan(abs(p), vec3(1.0))) || _Caustic_On < 0.5) discard;
    float depth = _HeightCut - v_world.y;
    if (depth < 0.0) discard;
    float fade = smoothstep(0.0, 0.3, depth);
    if (_UnderwaterCut > 0.0) fade *= 1.0 - clamp(depth / _UnderwaterCut, 0.0, 1.0);
    // Softer towards the frustum's sides, so the projection has no hard square edge.
    fade *= 1.0 - smoothstep(0.8, 1.0, max(abs(p.x), abs(p.y)));
    float strength = _CausticsIntensity > 0.0 ? _CausticsIntensity : _CausticIntensity;
    vec2 uv = v_world.xz * (_CausticsScale > 0.0 ? _CausticsScale : 0.33);
    vec3 c = texture(_Caustic, uv).rgb * _CausticColor.rgb * strength * fade;
    o_color = vec4(c, 1.0);
}
)";
}  // namespace

// Registers each program under its shader name. This only hands source text over; the variant is
// worked out anew for each name.
void registerWaterGlsl() {
    pf::registerProgram(kCausticsShaderName, std::string(kHeader) + kCausticVertex, std::string(kHeader) + kCausticFragment);
    for (const char* n : kSurfaceShaderNames) {
        WaterProgramVariant v;
        // Skips the "effect_" names in the list. One of those gets a program here only if it also
        // stands in the list below.
        if (!waterProgramVariant(n, v)) continue;
        pf::registerProgram(n, waterVertexSource(v), waterFragmentSource(v));
    }
    // These five names share one plain source pair, so a change to the effect plane shader shows
    // in all of them.
    for (const char* n : {"Undara2/effect_refraction_mobile", "Undara2/effect_refractPlane_basic", "Undara2/effect_refraction",
                          "Undara2/effect_refractPlane", "Undara2/effect_refractPlane_dx11"})
        pf::registerProgram(n, std::string(kHeader) + kEffectPlaneVertex, std::string(kHeader) + kEffectPlaneFragment);
}

}  // namespace water
