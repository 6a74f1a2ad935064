#ifndef BD_CREATUREKINDCACHE_H
#define BD_CREATUREKINDCACHE_H

#include "entities/CreatureDefinition.h"

#include <list>
#include <locale>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

//! The objects of one creature family (skills, behaviours, mood modifiers) built from the
//! lines a class keeps. One object per distinct line, made once and kept until the program
//! ends, so the pointers handed out never dangle, whatever happens to the class that asked.
//! A line that does not load is reported once (by the loader) and remembered as empty.
template <typename T>
class CreatureKindCache
{
public:
    using Loader = T* (*)(std::istream&);

    explicit CreatureKindCache(Loader loader) : mLoader(loader) {}

    //! The objects of the class's lines. The list is kept until the program ends too (a class
    //! whose lines change gets a new one), so a caller may walk it while others ask.
    const std::vector<const T*>& get(const CreatureDefinition* definition, const std::vector<CreatureKindLine>& lines)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto itClass = mByClass.find(definition);
        if (itClass != mByClass.end() && itClass->second.first == lines)
            return *itClass->second.second;

        std::vector<const T*> objects;
        objects.reserve(lines.size());
        for (const CreatureKindLine& line : lines)
        {
            const T* object = getForLine(line.toLine());
            if (object != nullptr)
                objects.push_back(object);
        }
        mLists.push_back(std::move(objects));
        mByClass[definition] = std::make_pair(lines, &mLists.back());
        return mLists.back();
    }

private:
    const T* getForLine(const std::string& text)
    {
        auto it = mByLine.find(text);
        if (it != mByLine.end())
            return it->second.get();
        std::istringstream is(text);
        is.imbue(std::locale::classic());
        std::unique_ptr<T> object(mLoader(is));
        const T* result = object.get();
        mByLine.emplace(text, std::move(object));
        return result;
    }

    Loader mLoader;
    std::mutex mMutex;
    std::map<std::string, std::unique_ptr<T>> mByLine;
    std::list<std::vector<const T*>> mLists;
    std::map<const CreatureDefinition*, std::pair<std::vector<CreatureKindLine>, const std::vector<const T*>*>> mByClass;
};

#endif // BD_CREATUREKINDCACHE_H
