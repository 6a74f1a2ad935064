#ifndef BD_FACTORYTABLE_H
#define BD_FACTORYTABLE_H

#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

//! One factory per kind, at the index of the kind. Shared by the managers of spells, traps
//! and rooms. Each manager keeps its table as a function-local static so that it exists
//! whatever order the kinds' files register in before main. Lines are logged under the
//! module of the owning manager's file (logModulePath).
template<typename Factory, typename Type>
class FactoryTable
{
public:
    FactoryTable(std::size_t size, const char* logModulePath) :
        mFactories(size, nullptr),
        mLogModulePath(logModulePath)
    {
    }

    //! The registered factory of the type, or null after the "type=" log line.
    const Factory* get(Type type) const
    {
        uint32_t index = static_cast<uint32_t>(type);
        if (index >= mFactories.size() || mFactories[index] == nullptr)
        {
            logOutOfTable(index);
            return nullptr;
        }
        return mFactories[index];
    }

    void add(const Factory* factory, Type type)
    {
        uint32_t index = static_cast<uint32_t>(type);
        if (index >= mFactories.size())
        {
            logOutOfTable(index);
            return;
        }
        mFactories[index] = factory;
    }

    void remove(const Factory* factory)
    {
        auto it = std::find(mFactories.begin(), mFactories.end(), factory);
        if (it == mFactories.end())
        {
            BD_LOG_AS(mLogModulePath, LogLevel::critical,
                      "Trying to unregister unknown factory=" + factory->getName());
            return;
        }
        // The slot empties; the other kinds keep their indexes.
        *it = nullptr;
    }

    const std::vector<const Factory*>& entries() const { return mFactories; }

private:
    void logOutOfTable(uint32_t index) const
    {
        BD_LOG_AS(mLogModulePath, LogLevel::critical,
                  "type=" + Helper::toString(index) + ", factories.size="
                      + Helper::toString(static_cast<uint32_t>(mFactories.size())));
    }

    std::vector<const Factory*> mFactories;
    const char* mLogModulePath;
};

#endif // BD_FACTORYTABLE_H
