// Derived materials of entities: the seat outline, the hover highlight, opacity steps and
// tinted overlay bars. Each variant is a clone made once under a name that encodes the
// change; the name is the cache key and variants stay for the whole run.
#include "render/RenderManager.h"

#include "entities/MovableGameEntity.h"
#include "game/Seat.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <OgreEntity.h>
#include <OgreHighLevelGpuProgram.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgreMesh.h>
#include <OgrePass.h>
#include <OgreRTShaderSystem.h>
#include <OgreSceneManager.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>

#include <locale>
#include <sstream>

namespace
{
// Outline and highlight variants are cloned into this group and looked up only here, while opacity
// and overlay variants stay in their source's group and are looked up across groups.
const std::string GROUP_GRAPHICS = "Graphics";
// The markers are found as substrings of a material name, so a base material must not contain one
// itself. Suffixes pile up in the order of the calls: an outlined material that is then
// highlighted ends in the outline suffix followed by the highlight suffix.
const std::string OUTLINER = "##_Outliner";
const std::string BRIGHTER = "##_Brighter";
const std::string ALPHA = "_alpha_";

//! The Ogre entity that bears the entity's scene name, or null after the CRITICAL line.
Ogre::Entity* entityForVariants(Ogre::SceneManager* scene, const GameEntity* entity)
{
    // Built without "_dtc", so this finds the entities of the game map and not those of the
    // editor's container.
    const std::string name = entity->getNodeNamePrefix() + entity->getName();
    if (!scene->hasEntity(name))
    {
        BD_LOG_ERR("There is no entity=" + logText(name));
        return nullptr;
    }
    return scene->getEntity(name);
}

//! The outline's shader program, created in "Graphics" from its source file on first use.
Ogre::HighLevelGpuProgramPtr outlineProgram(const std::string& name, const std::string& sourceFile,
                                            Ogre::GpuProgramType type)
{
    // The program is registered under its name, and the passes later refer to it by that name.
    // Creating it here only declares it and its source file, so a source that is missing or does
    // not compile shows up later, when the program is used.
    Ogre::HighLevelGpuProgramManager& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    Ogre::HighLevelGpuProgramPtr program = programs.getByName(name, GROUP_GRAPHICS);
    if (!program)
    {
        program = programs.createProgram(name, GROUP_GRAPHICS, "glsl", type);
        program->setSourceFile(sourceFile);
    }
    return program;
}

template<typename T>
void setConstantIfDeclared(const Ogre::GpuProgramParametersSharedPtr& params, const std::string& name, const T& value)
{
    // Ogre throws when a constant is set that the program does not declare, and a GLSL compiler
    // may drop a uniform that the shader never reads. Asking for the definition first turns both
    // cases into a silent skip.
    if (!params || params->_findNamedConstantDefinition(name) == nullptr)
        return;
    params->setNamedConstant(name, value);
}

//! Clones the shader generator's techniques of the source onto a fresh clone.
void cloneShaderTechniques(const Ogre::MaterialPtr& source, const Ogre::MaterialPtr& clone)
{
    // Without the generator the plain clone is used as it is. A failed clone is only logged, and
    // the caller goes on with the variant it has.
    Ogre::RTShader::ShaderGenerator* generator = Ogre::RTShader::ShaderGenerator::getSingletonPtr();
    if (generator == nullptr)
        return;
    if (!generator->cloneShaderBasedTechniques(source->getName(), source->getGroup(), clone->getName(),
                                               clone->getGroup()))
        BD_LOG_ERR("Failed to clone rtss for material: " + logText(source->getName()));
}

void logClone(const Ogre::MaterialPtr& clone)
{
    BD_LOG_INF("cloning......");
    BD_LOG_INF(logText(clone->getName()));
    BD_LOG_INF("the number of techniques  is " + Helper::toString(static_cast<uint32_t>(clone->getNumTechniques())));
}
} // namespace

// Works on each sub-entity by itself: its present material name plus marker and colour gives the
// variant's name, a variant already made is reused, and otherwise the material is cloned and given
// one more pass that draws the rim. A sub-entity whose base material is not in "Graphics" keeps
// what it has.
void RenderManager::rrSetEntityOutline(MovableGameEntity* entity)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    Ogre::Entity* ent = entityForVariants(rm->mSceneManager, entity);
    if (ent == nullptr)
        return;

    Ogre::ColourValue colour = entity->getSeat() != nullptr ? entity->getSeat()->getColorValue()
                                                             : Ogre::ColourValue::White;
    // The colour text becomes part of the cache key. The classic locale keeps the decimal point
    // and digit grouping fixed, so that one colour gives one name whatever the global locale is.
    std::ostringstream colourText;
    colourText.imbue(std::locale::classic());
    colourText << colour;

    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    for (unsigned int i = 0; i < ent->getNumSubEntities(); ++i)
    {
        Ogre::SubEntity* sub = ent->getSubEntity(i);
        const std::string current = sub->getMaterialName();
        // Already outlined: a second outline would add another pass and another suffix. Such a
        // sub-entity keeps the rim colour it got first. The marker is 11 characters long, so the
        // size test only spares the search for names too short to hold it.
        if (current.size() > 10 && current.find(OUTLINER) != std::string::npos)
            continue;

        const std::string variantName = current + OUTLINER + "_" + colourText.str();
        BD_LOG_INF("searching for: " + logText(variantName));
        Ogre::MaterialPtr variant = materials.getByName(variantName, GROUP_GRAPHICS);
        if (!variant)
        {
            BD_LOG_INF("couldn't find: " + logText(variantName));
            Ogre::MaterialPtr base = materials.getByName(current, GROUP_GRAPHICS);
            if (!base)
            {
                BD_LOG_ERR("Material not found: " + logText(current));
                continue;
            }
            // The clone must go into "Graphics", even though the name is new, because the lookup
            // above searches that group.
            variant = base->clone(variantName, true, GROUP_GRAPHICS);
            logClone(variant);
            if (variant->getNumTechniques() == 0)
                variant->createTechnique();
            // The index is valid because a technique was just added if the clone had none.
            Ogre::Technique* technique = variant->getTechnique(variant->getNumTechniques() - 1);
            Ogre::Pass* pass = technique->createPass();
            // Only the back of the pushed-out shell is drawn: a rim around the model.
            pass->setCullingMode(Ogre::CULL_ANTICLOCKWISE);
            BD_LOG_INF("the number of passes is " + Helper::toString(static_cast<uint32_t>(technique->getNumPasses())));
            // In Ogre a negative bias moves the fragments away from the viewer, so the model's own
            // surface wins wherever it and the shell lie almost at the same depth.
            pass->setDepthBias(-4.0f, -32.0f);

            try
            {
                // Called for its effect, not its result: the program must be registered before the
                // pass asks for it by name in the next step.
                outlineProgram("Enlarge", "Enlarge.vert", Ogre::GPT_VERTEX_PROGRAM);
                pass->setVertexProgram("Enlarge");
                Ogre::GpuProgramParametersSharedPtr vertexParams = pass->getVertexProgramParameters();
                // The centre is in the mesh's own space and is set once, when the variant is made.
                // The matrix below changes with each object and camera, so it is bound as an
                // automatic constant that Ogre fills in at draw time.
                setConstantIfDeclared(vertexParams, "center", ent->getMesh()->getBounds().getCenter());
                if (vertexParams && vertexParams->_findNamedConstantDefinition("worldViewProj") != nullptr)
                    vertexParams->setNamedAutoConstant("worldViewProj",
                                                       Ogre::GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);

                outlineProgram("Custom_color", "Custom_color.frag", Ogre::GPT_FRAGMENT_PROGRAM);
                pass->setFragmentProgram("Custom_color");
                Ogre::GpuProgramParametersSharedPtr fragmentParams = pass->getFragmentProgramParameters();
                setConstantIfDeclared(fragmentParams, "color", colour);
                setConstantIfDeclared(fragmentParams, "ambient", colour);
            }
            catch (const Ogre::Exception& e)
            {
                // Without its programs the extra pass would draw the mesh once more; drop it.
                BD_LOG_ERR("Outline programs unavailable for " + logText(variantName) + ": "
                    + logText(e.getDescription()));
                // The rim pass was appended last, so the last index is the one to remove. The
                // variant stays registered without a rim, so later calls find it and do not try
                // the programs again.
                technique->removePass(static_cast<unsigned short>(technique->getNumPasses() - 1));
            }
        }
        sub->setMaterialName(variantName, GROUP_GRAPHICS);
    }
}

// The highlight changes no pass layout: it clones the present material and raises the "ambient"
// constant of the fragment programs in the last technique. On an outlined material the rim pass is
// among those passes, so the rim brightens too if its program declares the constant.
void RenderManager::rrAddBrighter(MovableGameEntity* entity)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    Ogre::Entity* ent = entityForVariants(rm->mSceneManager, entity);
    if (ent == nullptr)
        return;

    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    for (unsigned int i = 0; i < ent->getNumSubEntities(); ++i)
    {
        Ogre::SubEntity* sub = ent->getSubEntity(i);
        const std::string current = sub->getMaterialName();
        // Keeps repeated hover calls from stacking suffixes, which a single removal could not be
        // traced back through step by step.
        if (current.size() > 10 && current.find(BRIGHTER) != std::string::npos)
            continue;

        const std::string variantName = current + BRIGHTER;
        BD_LOG_INF("searching for: " + logText(variantName));
        if (!materials.getByName(variantName, GROUP_GRAPHICS))
        {
            BD_LOG_INF("couldn't find: " + logText(variantName));
            Ogre::MaterialPtr base = materials.getByName(current, GROUP_GRAPHICS);
            if (!base)
            {
                BD_LOG_ERR("Material not found: " + logText(current));
                continue;
            }
            Ogre::MaterialPtr variant = base->clone(variantName, true, GROUP_GRAPHICS);
            logClone(variant);
            if (variant->getNumTechniques() > 0)
            {
                Ogre::Technique* technique = variant->getTechnique(variant->getNumTechniques() - 1);
                BD_LOG_INF("the number of passes is "
                           + Helper::toString(static_cast<uint32_t>(technique->getNumPasses())));
                for (Ogre::Pass* pass : technique->getPasses())
                {
                    // Ogre throws when asked for the parameters of a program the pass does not
                    // have, so passes without a fragment program are left as cloned.
                    if (pass->hasFragmentProgram())
                        setConstantIfDeclared(pass->getFragmentProgramParameters(), "ambient",
                                              Ogre::ColourValue(8.0f, 8.0f, 8.0f, 1.0f));
                }
            }
        }
        sub->setMaterialName(variantName, GROUP_GRAPHICS);
    }
}

// No earlier material is remembered anywhere; the name itself tells what to go back to. Cutting at
// the highlight marker leaves an outline suffix in front of it intact, so the creature keeps its
// seat colour.
void RenderManager::rrRemoveBrighter(MovableGameEntity* entity)
{
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr)
        return;
    Ogre::Entity* ent = entityForVariants(rm->mSceneManager, entity);
    if (ent == nullptr)
        return;

    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    for (unsigned int i = 0; i < ent->getNumSubEntities(); ++i)
    {
        Ogre::SubEntity* sub = ent->getSubEntity(i);
        const std::string current = sub->getMaterialName();
        const std::string::size_type cut = current.find(BRIGHTER);
        // A sub-entity without the marker ends the whole call, so those after it are not touched.
        // A missing base material further down only skips its own sub-entity.
        if (current.size() < 11 || cut == std::string::npos)
        {
            BD_LOG_ERR("Called rrRemoveBrighter on creature, which has currently no Brighter=: "
                       + entity->getNodeNamePrefix() + logText(entity->getName()) + "with material "
                       + logText(current));
            return;
        }
        const std::string baseName = current.substr(0, cut);
        if (!materials.getByName(baseName, GROUP_GRAPHICS))
        {
            BD_LOG_ERR("Couldn't find the orignal material, that is the material " + logText(baseName)
                       + " in rrRemoveBrighter ");
            continue;
        }
        sub->setMaterialName(baseName, GROUP_GRAPHICS);
    }
}

std::string RenderManager::setMaterialOpacity(const std::string& materialName, float opacity)
{
    // Written as a negated range so that NaN, for which both comparisons are false, is turned away
    // as well.
    if (!(opacity >= 0.0f && opacity <= 1.0f))
        return materialName;

    // An earlier opacity step is replaced, not added to: "Wood_alpha_127" asked for 0.25 is cut to
    // "Wood" and becomes "Wood_alpha_63". Opacity 1 adds no suffix, which leads back to the base
    // material itself.
    std::string baseName = materialName;
    if (materialName.size() > 6)
    {
        const std::string::size_type cut = materialName.find(ALPHA);
        if (cut != std::string::npos)
            baseName = materialName.substr(0, cut);
    }
    std::string variantName = baseName;
    // The product is truncated, so nearby opacities share a variant: 0.5 gives 127.5 and 0.501
    // gives about 127.8, both named 127. The shared material keeps the exact opacity of whichever
    // request made it.
    if (opacity < 1.0f)
        variantName += ALPHA + Helper::toString(static_cast<int32_t>(opacity * 255.0f));

    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    if (materials.getByName(variantName, Ogre::RGN_AUTODETECT))
        return variantName;

    // The source is the material as passed in, perhaps an opacity variant already. That does no
    // harm, because the loop below sets alpha, blending and depth writing anew in every pass.
    Ogre::MaterialPtr source = materials.getByName(materialName, Ogre::RGN_AUTODETECT);
    if (!source)
    {
        BD_LOG_ERR("Material not found: " + logText(materialName));
        return materialName;
    }
    Ogre::MaterialPtr variant = source->clone(variantName);
    // Done before the loop, so that techniques it puts on the clone get the new alpha too.
    cloneShaderTechniques(source, variant);
    for (Ogre::Technique* technique : variant->getTechniques())
    {
        for (Ogre::Pass* pass : technique->getPasses())
        {
            Ogre::ColourValue colour = pass->getAmbient();
            colour.a = opacity;
            pass->setAmbient(colour);
            colour = pass->getDiffuse();
            colour.a = opacity;
            pass->setDiffuse(colour);
            colour = pass->getSpecular();
            colour.a = opacity;
            pass->setSpecular(colour);
            colour = pass->getSelfIllumination();
            colour.a = opacity;
            pass->setSelfIllumination(colour);
            if (opacity >= 1.0f)
            {
                pass->setSceneBlending(Ogre::SBT_MODULATE);
                pass->setDepthWriteEnabled(true);
            }
            else
            {
                // A see-through surface blends with what is already drawn and must not write
                // depth, or it would hide things behind it that are drawn later.
                pass->setSceneBlending(Ogre::SBT_TRANSPARENT_ALPHA);
                pass->setDepthWriteEnabled(false);
            }
        }
    }
    return variantName;
}

void RenderManager::setEntityOpacity(Ogre::Entity* ent, float opacity)
{
    for (unsigned int i = 0; i < ent->getNumSubEntities(); ++i)
    {
        Ogre::SubEntity* sub = ent->getSubEntity(i);
        // When no variant can be made the same name comes back, so the sub-entity simply keeps its
        // material.
        sub->setMaterialName(setMaterialOpacity(sub->getMaterialName(), opacity), Ogre::RGN_AUTODETECT);
    }
}

// Unlike the opacity step, this cuts no earlier suffix: pass the untinted material's name each
// time, or the colours stack up. Each new colour text adds a material, so a smoothly changing
// colour should be reduced to a few steps by the caller.
std::string RenderManager::setOverlayMaterialColor(const std::string& materialName, const Ogre::ColourValue& colour)
{
    const std::string variantName = materialName + "_" + Helper::toString(colour);
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    if (materials.getByName(variantName, Ogre::RGN_AUTODETECT))
        return variantName;

    Ogre::MaterialPtr source = materials.getByName(materialName, Ogre::RGN_AUTODETECT);
    if (!source)
    {
        BD_LOG_ERR("Material not found: " + logText(materialName));
        return materialName;
    }
    Ogre::MaterialPtr variant = source->clone(variantName);
    cloneShaderTechniques(source, variant);
    for (Ogre::Technique* technique : variant->getTechniques())
    {
        // The pre-pass only lays down depth, so a tint would change nothing there.
        if (technique->getSchemeName().find("ZPrePassScheme") != std::string::npos)
            continue;
        for (Ogre::Pass* pass : technique->getPasses())
        {
            if (pass->getNumTextureUnitStates() == 0)
                continue;
            // The first source is the texture and the second the manual colour, so the white
            // argument is only a filler for the unused first manual value. A grey texel of 0.5,
            // 0.5, 0.5 under the colour 1, 0, 0 comes out as 0.5, 0, 0.
            pass->getTextureUnitState(0)->setColourOperationEx(Ogre::LBX_MODULATE, Ogre::LBS_TEXTURE,
                Ogre::LBS_MANUAL, Ogre::ColourValue::White, colour);
        }
    }
    return variantName;
}
