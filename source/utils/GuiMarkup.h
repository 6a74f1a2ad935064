#ifndef BD_GUIMARKUP_H
#define BD_GUIMARKUP_H

#include <functional>
#include <string>

//! Marked-up text for the GUI that the client did not write itself (a server builds the
//! objectives and stats texts with colour and font tags). The GUI stops drawing at a tag
//! naming a font it lacks, however the tag is spaced, so such a text passes here first.
namespace GuiMarkup
{
//! The text with its colour tags and the font tags naming a font that isKnownFont accepts
//! kept, in their plain form; other font tags dropped; every other tag
//! escaped, so that it shows as text. As in the GUI, a backslash takes the next character
//! literally, inside tags too; a tag left open at the end stays as it is (the GUI ignores it).
std::string filter(const std::string& text, const std::function<bool(const std::string&)>& isKnownFont);
}

#endif // BD_GUIMARKUP_H
