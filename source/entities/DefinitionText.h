#ifndef BD_DEFINITIONTEXT_H
#define BD_DEFINITIONTEXT_H

#include <charconv>
#include <functional>
#include <istream>
#include <map>
#include <string>

//! Small helpers shared by the writers and readers of definition blocks.
namespace DefinitionText
{
//! The shortest text that reads back as the same double ("0.35", "100", "1e+20"), whatever
//! the locale, so that a written definition reads back equal.
inline std::string fmt(double value)
{
    char buffer[64];
    std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    if (result.ec != std::errc())
        return "0";
    return std::string(buffer, result.ptr);
}

//! A look-up by name over a table of definitions.
template <typename T>
std::function<const T*(const std::string&)> tableLookup(const std::map<std::string, T*>& table)
{
    return [&table](const std::string& name) -> const T* {
        auto it = table.find(name);
        return it == table.end() ? nullptr : it->second;
    };
}

//! What a definition reader made of one token of a block's head.
enum class HeadToken
{
    other,       //!< neither "Name" nor "BaseDefinition": the caller reads it
    read,        //!< "Name" or "BaseDefinition" read; a base is copied into the definition
    endOfInput,  //!< "BaseDefinition" with nothing after it
    unknownBase  //!< "BaseDefinition" naming no known definition (baseName holds the name)
};

//! Reads "Name <name>" into name and "BaseDefinition <base>" into baseName, copying the base
//! found by findBase into def. Logging is left to the caller so its lines keep its module.
template <typename T, typename Lookup>
HeadToken readHeadToken(const std::string& token, std::istream& defFile, std::string& name, std::string& baseName,
    T& def, const Lookup& findBase)
{
    if (token == "Name")
    {
        defFile >> name;
        return HeadToken::read;
    }
    if (token != "BaseDefinition")
        return HeadToken::other;
    if (!(defFile >> baseName))
        return HeadToken::endOfInput;
    const T* base = findBase ? findBase(baseName) : nullptr;
    if (base == nullptr)
        return HeadToken::unknownBase;
    def = *base;
    return HeadToken::read;
}
}

#endif // BD_DEFINITIONTEXT_H
