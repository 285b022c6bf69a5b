#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {

// Message box styles and answers, as the program's texts give them.
namespace mb {
constexpr int OkOnly = 0;
constexpr int YesNo = 4;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
constexpr int AnswerOk = 1;
constexpr int AnswerCancel = 2;
constexpr int AnswerYes = 6;
constexpr int AnswerNo = 7;
} // namespace mb

// The user-facing services that the non-widget libraries call. The program installs
// Qt Widgets implementations at start-up; tests install scripted ones. Without either,
// a headless default answers OK / No / cancel and opens nothing.
class MessageBoxService
{
public:
    virtual ~MessageBoxService() = default;
    virtual int show(const QString& text, int style, const QString& title) = 0;
    // Closes the boxes open now, each as if answered with its default (OK, No).
    virtual void closeOpen() {}
};

struct FileDialogRequest
{
    bool save = false;
    QString title;
    QString filter; // "Text (*.txt)|*.txt|All (*.*)|*.*"
    QString fileName;
    QString initialDir; // "" keeps the dialog's own choice
    int filterIndex = 1;
};

class FileDialogService
{
public:
    virtual ~FileDialogService() = default;
    // The chosen path, or "" on cancel; filterIndex is updated with the chosen filter.
    virtual QString getFileName(FileDialogRequest& request) = 0;
};

class DesktopService
{
public:
    virtual ~DesktopService() = default;
    virtual bool openUrl(const QString& url) = 0;
    virtual bool openFile(const QString& path) = 0;
};

// The screen's mouse pointer: one global value, set (not stacked).
class CursorService
{
public:
    virtual ~CursorService() = default;
    virtual void setBusy(bool busy) = 0;
};

// Closing the splash window, which the start-up and the engine table reach.
class SplashService
{
public:
    virtual ~SplashService() = default;
    virtual void show() = 0;
    virtual void close() = 0;
};

// The system's short alert sound.
class BellService
{
public:
    virtual ~BellService() = default;
    virtual void beep() = 0;
};

namespace ui {
void setMessageBox(std::shared_ptr<MessageBoxService> service);
void setFileDialog(std::shared_ptr<FileDialogService> service);
void setDesktop(std::shared_ptr<DesktopService> service);
void setCursor(std::shared_ptr<CursorService> service);
void setSplash(std::shared_ptr<SplashService> service);
void setBell(std::shared_ptr<BellService> service);
void resetAll();

MessageBoxService& messageBox();
FileDialogService& fileDialog();
DesktopService& desktop();
CursorService& cursor();
SplashService& splash();
BellService& bell();

// Nobody is left to answer (the session is ending): the boxes open now close as if answered
// with their default, and from now on none is shown. A question takes its default unasked;
// what a box would have told goes to unshown instead, one line a box ("title: text").
void endInteraction(std::function<void(const QString& line)> unshown);
bool interactionEnded();
// Hands unshown one line of what a box would have told, once interaction has ended.
void tellUnshown(const QString& title, const QString& text);
} // namespace ui

// Shows a message box through the installed service; the answer is one of mb::Answer*.
int showMessage(const QString& text, int style = mb::OkOnly, const QString& title = QString());
void setBusyCursor(bool busy);
// Sounds the alert once through the installed service.
void beep();

} // namespace platform

namespace platform {
// Opens a web address in the browser: http and https only; a text without a scheme
// gets "http://". Returns false (and opens nothing) for any other address.
bool openWebAddress(const QString& address);
// Opens a local file the program wrote, in its associated program; false when missing.
bool openLocalFile(const QString& path);
// The address openWebAddress would open, or "" when it would refuse.
QString normalizedWebAddress(const QString& address);
} // namespace platform
