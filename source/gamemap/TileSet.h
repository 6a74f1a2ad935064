#ifndef BD_TILESET_H
#define BD_TILESET_H

#include "entities/TileVisual.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

//! One mesh that may show a tile: the mesh, an optional material (empty: the mesh keeps
//! its own) and the rotations about X, Y and Z in degrees, applied in that order.
class TileSetValue
{
public:
    TileSetValue() = default;
    TileSetValue(const std::string& meshName, const std::string& materialName, float rotationX, float rotationY,
        float rotationZ) :
        mMeshName(meshName),
        mMaterialName(materialName),
        mRotationX(rotationX),
        mRotationY(rotationY),
        mRotationZ(rotationZ)
    {
    }

    const std::string& getMeshName() const { return mMeshName; }
    const std::string& getMaterialName() const { return mMaterialName; }
    float getRotationX() const { return mRotationX; }
    float getRotationY() const { return mRotationY; }
    float getRotationZ() const { return mRotationZ; }

private:
    std::string mMeshName;
    std::string mMaterialName;
    float mRotationX = 0.0f;
    float mRotationY = 0.0f;
    float mRotationZ = 0.0f;
};

//! Heights at which an entity stands on a tile: visual -> link index -> height. Holds only
//! the pairs that the tilesets file lists.
using TileSetHighMap = std::map<int32_t, std::map<int32_t, float>>;

//! The mesh table of one tileset. For each visual and each link index (bit 0 the neighbour
//! at (x, y - 1), bit 1 (x + 1, y), bit 2 (x, y + 1), bit 3 (x - 1, y)) the alternatives
//! that may show a tile, and for each pair of visuals whether their tiles link.
class TileSet
{
public:
    static constexpr uint32_t NB_TILE_VISUALS = static_cast<uint32_t>(TileVisual::countTileVisual);
    static constexpr uint32_t NB_LINK_INDEXES = 16;

    using LinkLists = std::vector<std::vector<TileSetValue>>;

    TileSet();

    //! The 16 lists of a visual. A visual outside the table is logged and answered with the
    //! lists of nullTileVisual.
    LinkLists& getTileValues(uint32_t tileVisual);
    const LinkLists& getTileValues(uint32_t tileVisual) const;
    LinkLists& getTileValues(TileVisual tileVisual) { return getTileValues(static_cast<uint32_t>(tileVisual)); }
    const LinkLists& getTileValues(TileVisual tileVisual) const
    {
        return getTileValues(static_cast<uint32_t>(tileVisual));
    }

    //! Links two visuals both ways; a visual outside the table is logged and nothing changes.
    void addTileLink(uint32_t tileVisual1, uint32_t tileVisual2);
    void addTileLink(TileVisual tileVisual1, TileVisual tileVisual2)
    {
        addTileLink(static_cast<uint32_t>(tileVisual1), static_cast<uint32_t>(tileVisual2));
    }

    //! Whether a tile of the first visual links with a neighbour of the second. A visual
    //! outside the table is logged and answered with false.
    bool hasLink(uint32_t tileVisual, uint32_t neighbourVisual) const;
    bool hasLink(TileVisual tileVisual, TileVisual neighbourVisual) const
    {
        return hasLink(static_cast<uint32_t>(tileVisual), static_cast<uint32_t>(neighbourVisual));
    }

private:
    //! [visual][link index] -> alternatives in the order they were added
    std::vector<LinkLists> mTileValues;
    //! [visual] -> bit w set when the visual links with visual w
    std::vector<uint32_t> mTileLinks;
};

#endif // BD_TILESET_H
