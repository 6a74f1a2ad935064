#ifndef BD_TOOLS_ICON_H
#define BD_TOOLS_ICON_H

#include <string>

//! The window icon: a barrow mound with a lit doorway, 32 x 32 pixels, written as a PNG with
//! an alpha channel. False when the file cannot be written.
bool writeIcon(const std::string& fileName);

#endif // BD_TOOLS_ICON_H
