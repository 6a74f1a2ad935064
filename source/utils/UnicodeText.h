#ifndef BD_UNICODETEXT_H
#define BD_UNICODETEXT_H

// What a character does in a line that players read: whether it shows, joins, carries accents,
// turns the text's direction or tags it, taken from the Unicode character database (ICU), and
// the name and chat rules built on it. Texts are UTF-8; the Helper functions make them
// well-formed and one line first.

#include <cstddef>
#include <cstdint>
#include <string>

namespace UnicodeText
{
//! The most combining marks one character carries in a chat line or a name: more than real
//! writing piles on one letter (Vietnamese, pointed Hebrew, Tibetan stacks), few enough that
//! a pile never covers the lines around it.
constexpr std::size_t MAX_MARKS_PER_CHARACTER = 6;

// Characters

//! An embedding, an override or an isolate, or the character that ends one (U+202A-U+202E,
//! U+2066-U+2069): it turns the order in which the text after it is drawn.
bool isDirectionSpanControl(uint32_t codePoint);
//! Those and the direction marks (U+200E, U+200F, U+061C): every bidirectional control.
bool isDirectionControl(uint32_t codePoint);
//! A tag character (U+E0000-U+E007F): invisible, it can hide a message in a text.
bool isTagCharacter(uint32_t codePoint);
//! A noncharacter (U+FDD0-U+FDEF and the last two of every plane, U+FFFF among them): never
//! part of a text.
bool isNoncharacter(uint32_t codePoint);
//! A combining mark (an accent, a vowel sign, a variation selector...): it draws on the
//! character before it.
bool isCombiningMark(uint32_t codePoint);
//! A character that draws nothing and is no mark: the zero-width and format characters
//! (joiners, the direction controls, the soft hyphen, tags, the fillers).
bool isInvisible(uint32_t codePoint);
//! A character that shows by itself: a letter, a digit, a sign or a symbol. Not a mark, a
//! space, a control, an invisible character, a private-use character (no font of the game
//! draws one) or a code point without a character.
bool isVisibleBase(uint32_t codePoint);

// Texts

//! Whether a character of the text passes the test (bytes that start no well-formed sequence
//! are skipped).
bool containsAny(const std::string& text, bool (*test)(uint32_t));
//! The most combining marks that follow each other in the text.
std::size_t longestMarkRun(const std::string& text);
//! What two texts that differ only in case or in the way their accents are written have in
//! common (canonical caseless matching: decomposed, case-folded, decomposed again): "Ève",
//! "ève" and "e" + U+0300 + "ve" give one key, so do "ǆx" and "Ǆx", "Straße" and "STRASSE".
std::string caselessKey(const std::string& text);
//! A line of chat as the players see it: without direction controls, tag characters and
//! noncharacters; without marks that have no character to sit on (at the start, after a
//! space, a control or an invisible character) and past MAX_MARKS_PER_CHARACTER on one
//! character; each run of invisible characters gone, but for one joiner (ZWJ or ZWNJ, the
//! first of the run) kept between two characters that show, as emoji sequences and some
//! scripts need. Spaces and everything else stay as they are; a byte that starts no
//! well-formed sequence becomes "?" (as Helper::sanitizeUtf8 has it).
std::string cleanLine(const std::string& text);
}

#endif // BD_UNICODETEXT_H
