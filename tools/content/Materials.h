#ifndef BD_TOOLS_MATERIALS_H
#define BD_TOOLS_MATERIALS_H

#include <cstdint>
#include <string>
#include <vector>

//! Surface patterns of the procedural textures.
enum class Pattern
{
    flat,
    noise,
    rock,
    bricks,
    flagstones,
    planks,
    nuggets,
    crystals,
    waves,
    lava,
    checker,
    tiles,
    scales,
    cloth,
    metal
};

struct Rgb
{
    float r, g, b;
};

//! A lit, seat-colourable game material with a procedural texture.
struct MaterialRecipe
{
    std::string mName;
    Rgb mBase;
    Rgb mDetail;
    Pattern mPattern;
    float mEmissive = 0.0f;    // share of the texture that glows without light
    bool mHeightParam = false; // uses the vertex program with the "height" constant
    float mSelfLight = 0.0f;   // shading from a fixed direction where no scene light reaches
};

//! Writes every material script, program source and texture into folder (ends with "/").
//! False when a file cannot be written.
bool writeMaterials(const std::string& folder, const std::vector<MaterialRecipe>& materials);

//! File name of the texture of a material (names may hold "/").
std::string textureFileName(const std::string& materialName);

#endif // BD_TOOLS_MATERIALS_H
