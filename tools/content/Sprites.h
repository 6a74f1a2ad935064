#ifndef BD_TOOLS_SPRITES_H
#define BD_TOOLS_SPRITES_H

#include <string>
#include <vector>

//! The icons of the GUI's image set "BarrowdeepIcons", in sheet order (3 a row, 32 x 32
//! pixels each); data/gui/BarrowdeepIcons.imageset places them.
const std::vector<std::string>& iconNames();

//! Writes the GUI icon sheet "BarrowdeepIcons.png" into guiFolder and the particle textures
//! "BD_ParticlePuff.png" and "BD_ParticleGlow.png" into materialsFolder (folders end with
//! "/"). False when a file cannot be written.
bool writeSprites(const std::string& guiFolder, const std::string& materialsFolder);

#endif // BD_TOOLS_SPRITES_H
