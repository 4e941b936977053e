#include "platform/Light.h"

#include "platform/Rendering.h"
#include "platform/World.h"

namespace pf {

std::vector<Light*> Light::allLights(World& w) { return w.rendering().lights(); }

void Light::onEnable() { world().rendering().add(*this); }
void Light::onDisable() { world().rendering().remove(*this); }

void Light::describe(ClassBuilder<Light>& c) {
    c.field("lightType", &Light::type);  // "type" names the class in scene files
    c.field("color", &Light::color);
    c.field("intensity", &Light::intensity);
    c.field("range", &Light::range);
    c.field("spotAngle", &Light::spotAngle);
    c.field("cookie", &Light::cookie);
    c.field("cookieSize", &Light::cookieSize);
    c.field("cullingMask", &Light::cullingMask);
    c.field("shadows", &Light::shadows);
    c.field("shadowStrength", &Light::shadowStrength);
    c.field("shadowBias", &Light::shadowBias);
    c.field("renderMode", &Light::renderMode);
}

void Projector::describe(ClassBuilder<Projector>& c) {
    c.field("material", &Projector::material);
    c.field("fieldOfView", &Projector::fieldOfView);
    c.field("nearClipPlane", &Projector::nearClipPlane);
    c.field("farClipPlane", &Projector::farClipPlane);
    c.field("aspectRatio", &Projector::aspectRatio);
    c.field("orthographic", &Projector::orthographic);
    c.field("orthographicSize", &Projector::orthographicSize);
    c.field("ignoreLayers", &Projector::ignoreLayers);
}

}  // namespace pf
