#ifndef BD_TESTS_CLIENT_CRITICALLINES_H
#define BD_TESTS_CLIENT_CRITICALLINES_H

#include "../network/LogCapture.h"

#include <gtest/gtest.h>

//! Fails the test for each CRITICAL line of the log but the main menu's and the settings window's:
//! the mode machine opens them, and the client stack of the drawing tests has no GUI sheets for them.
inline void expectNoCriticalLinesButTheMenus(const networktest::LogCapture& log)
{
    for (const networktest::LogCapture::Line& line : log.lines())
        if (line.level == static_cast<int32_t>(LogLevel::critical) && line.module != "MenuModeMain"
            && line.module != "SettingsWindow")
            ADD_FAILURE() << "CRITICAL: " << line.module << ": " << line.message;
}

#endif // BD_TESTS_CLIENT_CRITICALLINES_H
