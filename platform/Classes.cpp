/*
 * Fills the class table with the engine's built-in components, so that data can name them as
 * strings. Each call passes a C++ type, the name it is found by and, for a subclass, the name of
 * its base; registerClass() then makes a probe where it can, runs describe() where there is one
 * and stores the result. A type already known under the same name is returned untouched, which is
 * why repeated calls do no harm.
 */
#include "platform/Classes.h"

#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/CharacterController.h"
#include "platform/ClassInfo.h"
#include "platform/ClipPlayer.h"
#include "platform/Collider.h"
#include "platform/Gui.h"
#include "platform/Joint.h"
#include "platform/Light.h"
#include "platform/MeshRenderer.h"
#include "platform/Particles.h"
#include "platform/Rigidbody.h"
#include "platform/ScreenEffects.h"
#include "platform/SplineMesh.h"
#include "platform/TextMesh.h"
#include "platform/TouchControls.h"
#include "platform/Trail.h"
#include "platform/net/NetworkView.h"

namespace pf {

void registerClasses() {
    registerClass<Animator>("Animator");
    registerClass<AudioSource>("AudioSource");
    registerClass<AudioListener>("AudioListener");
    registerClass<Camera>("Camera");
    // "Collider" is registered two lines further down. That works because the base is only stored
    // as a string here and looked up when it is needed.
    registerClass<CharacterController>("CharacterController", "Collider");
    registerClass<ClipPlayer>("ClipPlayer");
    registerClass<Collider>("Collider");
    registerClass<BoxCollider>("BoxCollider", "Collider");
    registerClass<SphereCollider>("SphereCollider", "Collider");
    registerClass<CapsuleCollider>("CapsuleCollider", "Collider");
    registerClass<MeshCollider>("MeshCollider", "Collider");
    registerClass<GuiTexture>("GuiTexture");
    registerClass<GuiText>("GuiText");
    registerClass<Joint>("Joint");
    registerClass<CharacterJoint>("CharacterJoint", "Joint");
    registerClass<FixedJoint>("FixedJoint", "Joint");
    registerClass<HingeJoint>("HingeJoint", "Joint");
    registerClass<Light>("Light");
    registerClass<Projector>("Projector");
    registerClass<Renderer>("Renderer");
    registerClass<MeshFilter>("MeshFilter");
    // The table name leaves out the net namespace. Data must match this string exactly, whatever
    // the C++ type is called, so changing a name here breaks the files that use it.
    registerClass<net::NetworkView>("NetworkView");
    registerClass<MeshRenderer>("MeshRenderer", "Renderer");
    registerClass<SkinnedMeshRenderer>("SkinnedMeshRenderer", "Renderer");
    registerClass<ParticleSystem>("ParticleSystem");
    registerClass<ParticleSystemRenderer>("ParticleSystemRenderer", "Renderer");
    registerClass<ParticleEmitter>("ParticleEmitter");
    registerClass<ParticleAnimator>("ParticleAnimator");
    registerClass<ParticleRenderer>("ParticleRenderer", "Renderer");
    registerClass<Rigidbody>("Rigidbody");
    registerClass<ScreenEffect>("ScreenEffect");
    registerClass<MotionBlur>("MotionBlur", "ScreenEffect");
    registerClass<BlurEffect>("BlurEffect", "ScreenEffect");
    registerClass<GlowEffect>("GlowEffect", "ScreenEffect");
    registerClass<TextMesh>("TextMesh");
    registerClass<TouchButton>("TouchButton");
    registerClass<TrailRenderer>("TrailRenderer", "Renderer");
    registerClass<LineRenderer>("LineRenderer", "Renderer");
    registerClass<SplineMesh>("SplineMesh");
}

}  // namespace pf
