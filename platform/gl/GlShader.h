#pragma once
// Compiling and linking GLSL programs, shared by every GL unit (renderer, 2D, GUI, post).
// GL-side only; needs a current context.
#include <string>

namespace pf::gl {

// One stage (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER); 0 with the stage and log in `why` on failure.
unsigned compileShader(unsigned type, const char* source, std::string& why);

// Compiles and links; 0 with the reason in `why` on failure.
unsigned buildProgram(const char* vertexSource, const char* fragmentSource, std::string& why);

}  // namespace pf::gl
