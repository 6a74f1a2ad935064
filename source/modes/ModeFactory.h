#ifndef BD_MODEFACTORY_H
#define BD_MODEFACTORY_H

#include "modes/AbstractModeManager.h"
#include "utils/FactoryRegistration.h"

#include <string>
#include <type_traits>

class AbstractApplicationMode;
class ModeManager;

//! Builds the screen of one mode kind. Each screen's file registers its factory with the
//! mode manager while static objects are built, so no shared file lists the screens.
class ModeFactory
{
public:
    virtual ~ModeFactory() = default;
    virtual ModeType getModeType() const = 0;
    virtual std::string getName() const = 0;
    virtual AbstractApplicationMode* createMode(ModeManager* modeManager) const = 0;
};

//! The factory of a screen class for one kind. A class that serves two kinds (hosting with or
//! without the master server) takes the kind as its second constructor argument.
template<typename Mode, ModeType type>
class ModeFactoryOf : public ModeFactory
{
public:
    ModeType getModeType() const override { return type; }
    std::string getName() const override { return "mode " + std::to_string(static_cast<int32_t>(type)); }
    AbstractApplicationMode* createMode(ModeManager* modeManager) const override
    {
        if constexpr (std::is_constructible<Mode, ModeManager*, ModeType>::value)
            return new Mode(modeManager, type);
        else
            return new Mode(modeManager);
    }
};

//! Put one of these in a screen's .cpp file, at namespace scope:
//!   const ModeRegistration<MenuModeMain, ModeType::menuMain> registration;
template<typename Mode, ModeType type>
using ModeRegistration = FactoryRegistration<ModeManager, ModeFactoryOf<Mode, type>>;

#endif // BD_MODEFACTORY_H
