/*
 * Holds at most one splash window through a QPointer, which becomes null once the window deletes
 * itself after closing.
 */
#include "mainwindow/SplashScreenService.h"

#include "mainwindow/SplashScreen.h"

#include <QCoreApplication>

SplashScreenService::SplashScreenService(int selfCloseMs) : m_selfCloseMs(selfCloseMs) {}

SplashScreenService::~SplashScreenService()
{
    // Widgets may only go while the application object is there.
    if (m_window && QCoreApplication::instance())
        delete m_window.data();
}

void SplashScreenService::show()
{
    // An unloaded window still awaiting deletion counts as none, so a fresh one is made.
    if (!window())
        m_window = new SplashScreen(m_selfCloseMs);
    m_window->load();
}

void SplashScreenService::close()
{
    if (SplashScreen* splash = window())
        splash->unload();
    m_window = nullptr;
}

SplashScreen* SplashScreenService::window() const
{
    return m_window && !m_window->isUnloaded() ? m_window.data() : nullptr;
}
