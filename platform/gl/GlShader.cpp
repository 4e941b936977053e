/*
 * Turns GLSL text into linked GL programs and holds the light, cookie and fog code that fragment
 * sources can pull in. expandIncludes does plain string work and can run first on a source with
 * include lines; buildProgram then compiles both stages through compileShader and links them.
 * Failure comes back as 0 or false with the reason in `why`, and the GL objects made on the way
 * are deleted, so a caller owns only a non-zero id. The functions that call GL need a current
 * context.
 */
#include "platform/gl/GlShader.h"

#include <GLES3/gl3.h>

#include <algorithm>

#include "platform/GpuPrograms.h"

namespace pf::gl {

// The caller owns the returned shader and must delete it. The log is read into a fixed buffer, so
// `why` carries at most its first 2047 characters.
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
        // No program holds the vertex stage yet, so it has to be deleted here or it would leak.
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it; GL keeps it until the program goes. Doing so
    // before the link check covers both outcomes, and deleting the program later frees the stages
    // too.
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

unsigned makeTargetTexture(int width, int height) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // The null pointer allocates storage with undefined contents, so the texture must be cleared
    // or fully drawn before anything samples it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // GL's default minifying filter expects mip levels; with only level 0 present the texture
    // would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

// Light falloff is (1 - r * r) squared: at half the range it is 0.75 * 0.75 = 0.5625, and it
// reaches 0 at the range. A spot with cosine 0.8 fades in from 0.8 to full strength at 0.85.
// Linear fog from 10 to 50 leaves a surface at depth 20 with (50 - 20) / 40 = 0.75 of its own
// colour. The functions do not compare i with u_lightCount, so the including shader has to bound
// its loop.
const char* const kGlslLightsAndFog = R"(
const int MAX_LIGHTS = 8;
uniform vec3 u_ambient;
uniform int u_lightCount;
uniform vec4 u_lightPosition[MAX_LIGHTS]; // w == 0: xyz is the direction towards the light
uniform vec3 u_lightColor[MAX_LIGHTS];
uniform vec4 u_lightSpot[MAX_LIGHTS];     // xyz: spot axis; w: cos of the half angle, -2 for none
uniform float u_lightRange[MAX_LIGHTS];
// Cookies. X.xyz, Y.xyz: the light's right and up axes, scaled so that a spot light's cone
// spans 0..1 (divided by the depth along its axis) or so that a directional cookie repeats
// every cookie size; X.w: the cookie's layer, -1 for none; Y.w: 1 spot, 0 directional.
uniform vec4 u_lightCookieX[MAX_LIGHTS];
uniform vec4 u_lightCookieY[MAX_LIGHTS];
uniform highp sampler2DArray u_cookies;
uniform int u_fogMode;                    // 0 off, 1 linear, 2 exp, 3 exp squared
uniform vec4 u_fogColor;
uniform vec3 u_fogParams;                 // start, end, density

float lightToward(int i, vec3 world, out vec3 l) {
    l = u_lightPosition[i].xyz;
    if (u_lightPosition[i].w == 0.0) return 1.0;
    vec3 d = u_lightPosition[i].xyz - world;
    float dist = length(d);
    l = dist > 1e-5 ? d / dist : vec3(0.0, 1.0, 0.0);
    float r = dist / max(u_lightRange[i], 1e-5);
    float atten = clamp(1.0 - r * r, 0.0, 1.0);
    atten *= atten;
    if (u_lightSpot[i].w > -1.5) {
        float c = dot(-l, u_lightSpot[i].xyz);
        atten *= smoothstep(u_lightSpot[i].w, mix(u_lightSpot[i].w, 1.0, 0.25), c);
    }
    return atten;
}

vec3 lightColorAt(int i, vec3 world) {
    vec3 c = u_lightColor[i];
    float layer = u_lightCookieX[i].w;
    if (layer < 0.0) return c;
    vec2 uv;
    if (u_lightCookieY[i].w > 0.5) {
        vec3 d = world - u_lightPosition[i].xyz;
        float z = dot(d, u_lightSpot[i].xyz);
        if (z <= 1e-4) return vec3(0.0);
        uv = vec2(dot(d, u_lightCookieX[i].xyz), dot(d, u_lightCookieY[i].xyz)) / z * 0.5 + 0.5;
        if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) return vec3(0.0);
    } else {
        uv = vec2(dot(world, u_lightCookieX[i].xyz), dot(world, u_lightCookieY[i].xyz));
    }
    return c * texture(u_cookies, vec3(uv, layer)).rgb;
}

vec3 applyFog(vec3 rgb, float depth) {
    if (u_fogMode == 0) return rgb;
    float z = max(depth, 0.0);
    float f;
    if (u_fogMode == 1) f = (u_fogParams.y - z) / max(u_fogParams.y - u_fogParams.x, 1e-5);
    else if (u_fogMode == 2) f = exp(-u_fogParams.z * z);
    else f = exp(-(u_fogParams.z * z) * (u_fogParams.z * z));
    return mix(u_fogColor.rgb, rgb, clamp(f, 0.0, 1.0));
}
)";

// Copies the source line by line, swapping include lines for the part. Inserted text is not
// scanned again, so a part cannot include another. On failure `out` keeps what was expanded before
// the bad line.
bool expandIncludes(std::string_view source, std::string& out, std::string& why) {
    out.clear();
    out.reserve(source.size());
    while (!source.empty()) {
        size_t end = source.find('\n');
        // The newline stays with its line, and a last line without one takes the rest, so each
        // pass consumes at least one character and the loop ends.
        std::string_view line = source.substr(0, end == std::string_view::npos ? source.size() : end + 1);
        source.remove_prefix(line.size());
        // An unterminated line of blanks makes the search return npos; the min turns that into an
        // empty view, where substr would otherwise throw.
        std::string_view t = line.substr(std::min(line.size(), line.find_first_not_of(" \t")));
        if (t.substr(0, 8) != "#include") {
            out += line;
            continue;
        }
        // `close` stays npos when either quote is missing, and the whole line then serves as the
        // name in the error.
        size_t open = t.find('"'), close = open == std::string_view::npos ? open : t.find('"', open + 1);
        std::string_view part = close == std::string_view::npos ? t : t.substr(open + 1, close - open - 1);
        if (close == std::string_view::npos || part != kLightsAndFogPart) {
            why = "unknown include \"" + std::string(part.substr(0, 64)) + "\"";
            return false;
        }
        out += kGlslLightsAndFog;
    }
    return true;
}

}  // namespace pf::gl
