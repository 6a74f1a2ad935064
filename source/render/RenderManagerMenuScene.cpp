// The render manager's operations for the main-menu scene: the steps of the scene script
// add and remove entities, particle effects and one point light through them, and turn
// nodes. A script names meshes, particle scripts and bones of the data folder; one that
// names a missing one gets a CRITICAL log line and nothing in the scene, never an
// exception into the main loop.
#include "render/RenderManager.h"

#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <OgreEntity.h>
#include <OgreLight.h>
#include <OgreMath.h>
#include <OgreMesh.h>
#include <OgreParticleSystem.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

namespace
{
// Joined to an entity's name to get its node's name: entity "Gate" hangs on node "Gate_node".
// Adding, removing and looking up all rebuild the name this way, so no node pointer has to be
// stored beside the entity.
const std::string NODE_SUFFIX = "_node";
const std::string MENU_LIGHT_NODE = "PointLightMenuSceneNode";
//! Below this dot product the direction is taken as opposite to the facing.
const float OPPOSITE_DOT = -0.9999f;
} // namespace

// Returns nullptr on a taken name or a failed load, so callers must check the result. The entity
// is created before its node, so that a missing mesh leaves no empty node behind to block the name
// on the next try.
Ogre::Entity* RenderManager::addMenuEntity(const std::string& meshName, const std::string& entityName,
                                           const Ogre::Vector3& position)
{
    if (mSceneManager->hasEntity(entityName))
    {
        BD_LOG_ERR("There is already an entity=" + logText(entityName));
        return nullptr;
    }
    const std::string nodeName = entityName + NODE_SUFFIX;
    if (mSceneManager->hasSceneNode(nodeName))
    {
        BD_LOG_ERR("There is already a node=" + logText(nodeName));
        return nullptr;
    }

    Ogre::Entity* ent = nullptr;
    try
    {
        // Both loading the mesh and creating the entity can throw an Ogre exception; a missing
        // file ends in the log line below.
        ent = mSceneManager->createEntity(entityName, loadMeshWithTangents(meshName));
    }
    catch (const Ogre::Exception& e)
    {
        BD_LOG_ERR("Cannot create entity=" + logText(entityName) + " from mesh=" + logText(meshName) + ": "
            + logText(e.getDescription()));
        return nullptr;
    }
    Ogre::SceneNode* node = mMainMenuSceneNode->createChildSceneNode(nodeName);
    node->attachObject(ent);
    node->setPosition(position);
    return ent;
}

// Expects an entity that addMenuEntity returned, not null; the pointer is dead afterwards. The
// node name is built first because it needs the entity's name while the entity still exists.
void RenderManager::removeMenuEntity(Ogre::Entity* ent)
{
    const std::string nodeName = ent->getName() + NODE_SUFFIX;
    if (mSceneManager->hasSceneNode(nodeName))
    {
        Ogre::SceneNode* node = mSceneManager->getSceneNode(nodeName);
        // Destroying a node does not destroy the objects on it. The entity is detached here and
        // destroyed last, on both paths; a particle system on the same node is left detached and
        // still needs its own removal.
        node->detachObject(ent);
        if (Ogre::SceneNode* parent = node->getParentSceneNode())
            parent->removeChild(node);
        mSceneManager->destroySceneNode(node);
    }
    else
    {
        BD_LOG_ERR("No node for entityName=" + logText(ent->getName()) + ", node name=" + logText(nodeName));
        ent->detachFromParent();
    }
    mSceneManager->destroyEntity(ent);
}

// Returns nullptr after logging when the entity has no node. The check comes first because Ogre's
// getSceneNode throws on an unknown name.
Ogre::SceneNode* RenderManager::getMenuEntityNode(const std::string& entityName)
{
    const std::string nodeName = entityName + NODE_SUFFIX;
    if (!mSceneManager->hasSceneNode(nodeName))
    {
        BD_LOG_ERR("No node for entityName=" + logText(entityName) + ", node name=" + logText(nodeName));
        return nullptr;
    }
    return mSceneManager->getSceneNode(nodeName);
}

// The node must not be null, so a result of getMenuEntityNode has to be checked before it is
// passed in. A name already in use by another particle system makes Ogre throw and gives nullptr,
// just as an unknown script does.
Ogre::ParticleSystem* RenderManager::addMenuParticleEffect(Ogre::SceneNode* node, const std::string& name,
                                                           const std::string& script)
{
    Ogre::ParticleSystem* particleSystem = nullptr;
    try
    {
        particleSystem = mSceneManager->createParticleSystem(name, script);
    }
    catch (const Ogre::Exception& e)
    {
        BD_LOG_ERR("Cannot create particle system=" + logText(name) + ", script=" + logText(script) + ": "
            + logText(e.getDescription()));
        return nullptr;
    }
    node->attachObject(particleSystem);
    return particleSystem;
}

void RenderManager::removeMenuParticleEffect(Ogre::SceneNode* node, Ogre::ParticleSystem* particleSystem)
{
    // The node is not used: another group may have destroyed it (with its entity) already,
    // which left the system detached.
    (void)node;
    destroyParticleSystem(particleSystem);
}

// Hangs the effect on a bone instead of a node, so it follows the entity's animation.
Ogre::ParticleSystem* RenderManager::addMenuParticleEffectBone(const std::string& entityName,
                                                               const std::string& boneName,
                                                               const std::string& name, const std::string& script)
{
    if (!mSceneManager->hasEntity(entityName))
    {
        BD_LOG_ERR("Cannot find entityName=" + logText(entityName));
        return nullptr;
    }
    Ogre::Entity* ent = mSceneManager->getEntity(entityName);
    Ogre::ParticleSystem* particleSystem = nullptr;
    try
    {
        particleSystem = mSceneManager->createParticleSystem(name, script);
        ent->attachObjectToBone(boneName, particleSystem, Ogre::Quaternion::IDENTITY, Ogre::Vector3::ZERO);
    }
    catch (const Ogre::Exception& e)
    {
        BD_LOG_ERR("Cannot attach particle system=" + logText(name) + ", script=" + logText(script) + " to bone="
            + boneName + " of entity=" + logText(entityName) + ": " + logText(e.getDescription()));
        // Two cases meet here. If creation threw, the pointer is still null and
        // destroyParticleSystem ignores it; if only the bone was missing, the system exists
        // unattached and must go, or its name would stay taken.
        destroyParticleSystem(particleSystem);
        return nullptr;
    }
    return particleSystem;
}

// A missing entity is only logged: the system outlives the entity it hung on and is destroyed
// either way.
void RenderManager::removeMenuParticleEffectBone(const std::string& entityName, Ogre::ParticleSystem* particleSystem)
{
    if (!mSceneManager->hasEntity(entityName))
        BD_LOG_ERR("Cannot find entityName=" + logText(entityName));
    destroyParticleSystem(particleSystem);
}

Ogre::Light* RenderManager::addMenuPointLight(const std::string& name, const Ogre::Vector3& position,
                                              const Ogre::ColourValue& diffuse, const Ogre::ColourValue& specular,
                                              float attenuationRange, float attenuationConstant,
                                              float attenuationLinear, float attenuationQuadratic)
{
    if (mSceneManager->hasLight(name))
    {
        BD_LOG_ERR("There is already a light=" + logText(name));
        return nullptr;
    }
    // The light's node has one name: the menu scene holds one point light at a time.
    if (mSceneManager->hasSceneNode(MENU_LIGHT_NODE))
    {
        BD_LOG_ERR("There is already a menu point light, cannot add light=" + logText(name));
        return nullptr;
    }
    Ogre::Light* light = mSceneManager->createLight(name);
    // The node hangs under the scene root and not under the menu's own node, so moving the menu
    // node does not move the light.
    Ogre::SceneNode* node = mSceneManager->getRootSceneNode()->createChildSceneNode(MENU_LIGHT_NODE, position);
    node->attachObject(light);
    light->setType(Ogre::Light::LT_POINT);
    light->setDiffuseColour(diffuse);
    light->setSpecularColour(specular);
    light->setAttenuation(attenuationRange, attenuationConstant, attenuationLinear, attenuationQuadratic);
    return light;
}

// Removes the node along with the light. If the node stayed, the check in addMenuPointLight would
// refuse every later light.
void RenderManager::removeMenuPointLight(Ogre::Light* light)
{
    mSceneManager->destroyLight(light);
    if (mSceneManager->hasSceneNode(MENU_LIGHT_NODE))
        mSceneManager->getRootSceneNode()->removeAndDestroyChild(MENU_LIGHT_NODE);
}

// This and the two getters below return values relative to the parent node, not world values.
Ogre::Vector3 RenderManager::getNodePosition(const Ogre::SceneNode* node)
{
    return node->getPosition();
}

Ogre::Vector3 RenderManager::getNodeScale(const Ogre::SceneNode* node)
{
    return node->getScale();
}

Ogre::Quaternion RenderManager::getNodeOrientation(const Ogre::SceneNode* node)
{
    return node->getOrientation();
}

// The direction must have unit length, or the threshold test misfires: a vector of length 2 at 120
// degrees from the facing gives a dot product of -1 and would count as opposite. With unit vectors
// the test holds within about 0.8 degrees of a full reversal.
void RenderManager::rotateNodeToward(Ogre::SceneNode* node, const Ogre::Vector3& direction)
{
    const Ogre::Vector3 facing = node->getOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Y;
    if (facing.dotProduct(direction) < OPPOSITE_DOT)
    {
        // Between opposite vectors the rotation axis is not unique, and a badly chosen one could
        // turn the model upside down. Rolling half a turn about the local z axis reverses the
        // facing and keeps that axis where it is.
        node->roll(Ogre::Radian(Ogre::Math::PI));
        return;
    }
    // The facing and the direction are in the parent's frame: so is the rotation between them.
    node->rotate(facing.getRotationTo(direction), Ogre::Node::TS_PARENT);
}
