#pragma once

#include "lookup/PageFetcher.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The "Update Engine Data" dialog: downloads the engine definitions file from the update
// server and puts it in place of the local one when it reads as engine definitions. The
// opener loads (or reloads) its engine table when the dialog has closed, whatever the
// outcome.
//
// It closes with its Close/Finish button, or the close box and Escape while no download
// runs; finished() then tells the opener. openFor() does all of this for a caller.
class EngineDataUpdateDialog : public QDialog, public PageFetcher::Owner
{
    Q_OBJECT

public:
    using Finished = std::function<void(bool replaced)>;

    static inline const QString StartCaption = QStringLiteral("Start");
    static inline const QString StopCaption = QStringLiteral("Stop");
    static inline const QString IntroText = QStringLiteral(
        "This will update your current engine data from our web site. Please ensure you are connected to "
        "the Internet and then press the 'Start' button. This will take a few minutes depending on Internet "
        "connection.");
    static inline const QString WaitText =
        QStringLiteral("Please wait while updating your engine data. It will take a few minutes depending on "
                       "your Internet connection .......");
    static inline const QString SuccessText = QStringLiteral(
        "The Engine data file has been downloaded successfully.\r\n\r\nPlease make sure to update your "
        "engine data file frequently at least once per month by clicking the 'File/Update Engine Data' "
        "menu item from the menu bar.");
    static inline const QString ErrorText = QStringLiteral(
        "Error occur when update engine data. If you are connected to the internet through a proxy server, "
        "please enter your correct 'Proxy Server' address in the 'File/Configuration' window then try "
        "again. ");

    explicit EngineDataUpdateDialog(QWidget* parent = nullptr);
    ~EngineDataUpdateDialog() override;

    // Shows a new dialog window-modal over parent and returns it at once; finished runs
    // from the event loop once it has closed, and the dialog deletes itself afterwards.
    static EngineDataUpdateDialog* openFor(QWidget* parent, Finished finished);

    // The update server's address (a dealer setting) and "/enginedata/zoreng4.dat".
    static QString downloadAddress();

    bool isBusy() const { return m_busy; }
    // Whether a download replaced the engine definitions file.
    bool replaced() const { return m_replaced; }
    bool disconnected() const { return m_disconnected; }

    // Starts the download.
    void start();
    // Starts the download and closes the dialog when it ends.
    void autoUpdate();

    // PageFetcher::Owner
    void pageFetched(int status, const QString& page) override;
    void setDisconnected(bool value) override;

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onStartClicked();
    void stop();
    void showUpdateError();
    void finishUpdate();
    void setMessage(const QString& text, bool error);
    void releaseFetcher();

    QLabel* m_message;
    QLabel* m_connectStatus;
    QProgressBar* m_progress;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPointer<PageFetcher> m_fetcher;
    bool m_busy = false;
    bool m_disconnected = false;
    bool m_automatic = false;
    bool m_replaced = false;
};
