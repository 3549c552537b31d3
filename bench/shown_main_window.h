#pragma once

#include "toolkit/application.h"
#include "toolkit/controls.h"
#include "uzirbolat.h"

#include <QTest>

// Creates and shows the main window as the program does, without entering its event loop.
inline bool ShowMainWindow()
{
    Application->CreateForm(fzirbolat);
    fzirbolat->show();
    return QTest::qWaitForWindowExposed(fzirbolat);
}
