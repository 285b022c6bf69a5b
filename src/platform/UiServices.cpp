/*
 * Keeps the user-facing services in one process-wide set that starts with headless defaults. The
 * set* functions swap in real or scripted implementations, and the accessors hand them out.
 * endInteraction switches the set to a mode where showMessage answers with defaults and sends what
 * it would have shown to a line sink. The last part turns loose web addresses into http or https
 * URLs before handing them, or local files, to the desktop service.
 */
#include "platform/UiServices.h"

namespace platform {

namespace {

class HeadlessMessageBox : public MessageBoxService
{
public:
    int show(const QString&, int style, const QString&) override
    {
        // The low three bits of style pick the buttons; only a Yes/No box answers No, and any
        // other box answers OK.
        return (style & 7) == mb::YesNo ? mb::AnswerNo : mb::AnswerOk;
    }
};

class HeadlessFileDialog : public FileDialogService
{
public:
    QString getFileName(FileDialogRequest&) override { return {}; }
};

class HeadlessDesktop : public DesktopService
{
public:
    bool openUrl(const QString&) override { return false; }
    bool openFile(const QString&) override { return false; }
};

class HeadlessCursor : public CursorService
{
public:
    void setBusy(bool) override {}
};

class HeadlessSplash : public SplashService
{
public:
    void show() override {}
    void close() override {}
};

class HeadlessBell : public BellService
{
public:
    void beep() override {}
};

struct Services
{
    std::shared_ptr<MessageBoxService> messageBox = std::make_shared<HeadlessMessageBox>();
    std::shared_ptr<FileDialogService> fileDialog = std::make_shared<HeadlessFileDialog>();
    std::shared_ptr<DesktopService> desktop = std::make_shared<HeadlessDesktop>();
    std::shared_ptr<CursorService> cursor = std::make_shared<HeadlessCursor>();
    std::shared_ptr<SplashService> splash = std::make_shared<HeadlessSplash>();
    std::shared_ptr<BellService> bell = std::make_shared<HeadlessBell>();
    // Set by endInteraction and cleared only by resetAll.
    bool interactionEnded = false;
    std::function<void(const QString&)> unshown;
};

Services& services()
{
    // Built on first use, so the headless defaults exist before anything is installed.
    static Services value;
    return value;
}

template <typename T, typename Fallback> void assign(std::shared_ptr<T>& slot, std::shared_ptr<T> service)
{
    // A null service puts the headless default back, so no slot is ever empty and the accessors
    // below dereference without a check.
    slot = service ? std::move(service) : std::make_shared<Fallback>();
}

} // namespace

namespace ui {
void setMessageBox(std::shared_ptr<MessageBoxService> s)
{
    assign<MessageBoxService, HeadlessMessageBox>(services().messageBox, std::move(s));
}
void setFileDialog(std::shared_ptr<FileDialogService> s)
{
    assign<FileDialogService, HeadlessFileDialog>(services().fileDialog, std::move(s));
}
void setDesktop(std::shared_ptr<DesktopService> s)
{
    assign<DesktopService, HeadlessDesktop>(services().desktop, std::move(s));
}
void setCursor(std::shared_ptr<CursorService> s)
{
    assign<CursorService, HeadlessCursor>(services().cursor, std::move(s));
}
void setSplash(std::shared_ptr<SplashService> s)
{
    assign<SplashService, HeadlessSplash>(services().splash, std::move(s));
}
void setBell(std::shared_ptr<BellService> s)
{
    assign<BellService, HeadlessBell>(services().bell, std::move(s));
}
void resetAll()
{
    // Also clears interactionEnded and the unshown sink, not only the services.
    services() = Services();
}

MessageBoxService& messageBox()
{
    return *services().messageBox;
}
FileDialogService& fileDialog()
{
    return *services().fileDialog;
}
DesktopService& desktop()
{
    return *services().desktop;
}
CursorService& cursor()
{
    return *services().cursor;
}
SplashService& splash()
{
    return *services().splash;
}
BellService& bell()
{
    return *services().bell;
}

void endInteraction(std::function<void(const QString& line)> unshown)
{
    Services& s = services();
    // The sink is replaced on every call, even after the end, while open boxes are closed only the
    // first time.
    s.unshown = std::move(unshown);
    if (s.interactionEnded)
        return;
    s.interactionEnded = true;
    s.messageBox->closeOpen();
}

bool interactionEnded()
{
    return services().interactionEnded;
}

void tellUnshown(const QString& title, const QString& text)
{
    if (services().unshown)
        services().unshown(title + QStringLiteral(": ") +
                           QString(text).replace(u'\r', u'\n').split(u'\n', Qt::SkipEmptyParts).join(u' '));
}
} // namespace ui

int showMessage(const QString& text, int style, const QString& title)
{
    const QString shownTitle = title.isEmpty() ? QStringLiteral("Zenthal Orvanta") : title;
    // After the end, a question is answered No without asking. Any other box goes to the sink and
    // is answered OK, as the headless box would answer it.
    if (ui::interactionEnded()) {
        if ((style & 7) == mb::YesNo)
            return mb::AnswerNo;
        ui::tellUnshown(shownTitle, text);
        return mb::AnswerOk;
    }
    return ui::messageBox().show(text, style, shownTitle);
}

void setBusyCursor(bool busy)
{
    ui::cursor().setBusy(busy);
}

void beep()
{
    ui::bell().beep();
}

} // namespace platform

#include <QFileInfo>
#include <QUrl>

namespace platform {

QString normalizedWebAddress(const QString& address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    const qsizetype colon = text.indexOf(u':');
    const qsizetype slash = text.indexOf(u'/');
    const bool hasScheme =
        colon > 0 && (slash < 0 || colon < slash) && text.mid(colon, 3) == QLatin1String("://");
    if (!hasScheme) {
        if (colon > 0 && (slash < 0 || colon < slash)) {
            // "javascript:..." or "mailto:..." has a scheme without "//"; only "host:port" passes.
            const QString afterColon = text.mid(colon + 1, slash < 0 ? -1 : slash - colon - 1);
            bool isPort = false;
            afterColon.toUInt(&isPort);
            if (!isPort)
                return {};
        }
        text.prepend(QStringLiteral("http://"));
    }
    const QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return {};
    // The result is fully percent-encoded, so it goes to the browser as it stands.
    return url.toString(QUrl::FullyEncoded);
}

bool openWebAddress(const QString& address)
{
    const QString url = normalizedWebAddress(address);
    return !url.isEmpty() && ui::desktop().openUrl(url);
}

bool openLocalFile(const QString& path)
{
    const QFileInfo info(path);
    // The desktop service gets the absolute path, so a relative path is first resolved against the
    // current directory.
    return info.exists() && ui::desktop().openFile(info.absoluteFilePath());
}

} // namespace platform
