#ifndef BD_TOOLS_MODELS_H
#define BD_TOOLS_MODELS_H

#include "Catalogue.h"
#include "Materials.h"

#include <string>
#include <vector>

//! What the model generator wrote, for the summary and the checks of the caller.
struct ModelReport
{
    std::vector<std::string> mMeshes;
    std::vector<std::string> mSkeletons;
    bool mOk = true;
};

//! The materials that the models wear (tile materials named by the data included).
std::vector<MaterialRecipe> gameMaterials(const DataNames& names);

//! Writes every mesh and skeleton into folder (ends with "/").
ModelReport writeModels(const std::string& folder, const DataNames& names);

//! Animation names of the generated skeletons.
const std::vector<std::string>& creatureAnimations();
const std::vector<std::string>& objectAnimations();
const std::vector<std::string>& handAnimations();

#endif // BD_TOOLS_MODELS_H
