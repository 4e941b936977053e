#pragma once
// Built-in meshes levels can name: "Cube", "Plane", "Quad", "Sphere", "Capsule", "Cylinder".
// Unit sizes (cube 1 m, plane 10 m, sphere 1 m across, capsule 2 m tall and 1 m across);
// triangles wind clockwise seen from the front, like every mesh of the game.
#include "platform/Mesh.h"

namespace pf {

class Rendering;

MeshPtr makeCube();
MeshPtr makePlane(int cells = 10);  // 10 x 10 m in X/Z, facing +Y
MeshPtr makeQuad();                 // 1 x 1 m in X/Y, facing -Z (towards a default camera)
MeshPtr makeSphere(int rings = 12, int segments = 24);
MeshPtr makeCapsule(int rings = 12, int segments = 24);
MeshPtr makeCylinder(int segments = 24);

// Adds every built-in mesh to the mesh library.
void registerPrimitives(Rendering& r);

}  // namespace pf
