#pragma once

#include "mainwindow/SplashScreen.h"
#include "platform/UiServices.h"

#include <QPointer>

// The splash window as the platform's splash service: show() loads a splash window when
// none is up (a fresh one, with its own self-close timer, once the last one has closed)
// and shows it; close() unloads it.
class SplashScreenService : public platform::SplashService
{
public:
    explicit SplashScreenService(int selfCloseMs = SplashScreen::SelfCloseMs);
    ~SplashScreenService() override;

    void show() override;
    void close() override;

    // The splash window that is up, or nullptr.
    SplashScreen* window() const;

private:
    int m_selfCloseMs;
    QPointer<SplashScreen> m_window;
};
