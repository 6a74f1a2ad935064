#ifndef BD_DEFINITIONTEXT_H
#define BD_DEFINITIONTEXT_H

#include <charconv>
#include <functional>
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
}

#endif // BD_DEFINITIONTEXT_H
