#ifndef BD_ABSTRACTMODEMANAGER_H
#define BD_ABSTRACTMODEMANAGER_H

#include <cstdint>

//! The kind of a screen mode; 0 means that no mode is requested.
enum class ModeType : int32_t
{
    none = 0,
    advert = 1,
    menuMain = 2,
    menuSkirmish = 3,
    menuMultiplayerClient = 4,
    menuMultiplayerServer = 5,
    menuMasterServerJoin = 6,
    menuMasterServerHost = 7,
    menuEditorNew = 8,
    menuEditorLoad = 9,
    menuConfigureSeats = 10,
    menuReplay = 11,
    menuLoadSavedGame = 12,
    game = 13,
    editor = 14
};

//! What console commands see of the mode machine: the kind of the current screen.
class AbstractModeManager
{
public:
    virtual ~AbstractModeManager() = default;
    virtual ModeType getCurrentModeType() const = 0;
};

#endif // BD_ABSTRACTMODEMANAGER_H
