#pragma once

#include "foundation/Preferences.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

// "Configuration": the user settings (proxy, mail server, time-out, proxy log-in, report
// profile, scheduler switch), read when the dialog is made and saved all at once on OK.
// Opened with open(); after finished, cancelled() says whether OK saved them.
class PreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    enum Tab { ServerTab = 0, ConnectionsTab = 1, ProfileTab = 2, OptionTab = 3 };

    explicit PreferencesDialog(QWidget* parent = nullptr);

    // False after OK, true after Cancel or the close box.
    bool cancelled() const { return m_cancelled; }

    void reject() override;

private:
    QWidget* buildServerTab();
    QWidget* buildConnectionsTab();
    QWidget* buildProfileTab();
    QWidget* buildOptionTab();
    void load();
    void onAccessTypeClicked(int index);
    bool refuse(const QString& message, Tab tab, QWidget* focus);
    void onOk();
    void logLoadError(const QString& name, int error);

    Preferences m_preferences;
    bool m_cancelled = false;

    QTabWidget* m_tabs = nullptr;
    QButtonGroup* m_accessGroup = nullptr;
    QLineEdit* m_proxyEdit = nullptr;
    QLineEdit* m_portEdit = nullptr;
    QLineEdit* m_mailServerEdit = nullptr;
    QLineEdit* m_smtpPortEdit = nullptr;
    QLineEdit* m_timeOutEdit = nullptr;
    QCheckBox* m_confirmConnectionCheck = nullptr;
    QLineEdit* m_userNameEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QLineEdit* m_reporterNameEdit = nullptr;
    QLineEdit* m_companyNameEdit = nullptr;
    QLineEdit* m_reporterEmailEdit = nullptr;
    QLineEdit* m_reporterWebEdit = nullptr;
    QLineEdit* m_logoUrlEdit = nullptr;
    QCheckBox* m_logoTopCheck = nullptr;
    QCheckBox* m_logoBottomCheck = nullptr;
    QCheckBox* m_schedulerCheck = nullptr;
    QCheckBox* m_updateEngineDataCheck = nullptr;
};
