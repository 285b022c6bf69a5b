#pragma once

#include "foundation/Startup.h"

#include <QDialog>

class DealerSettings;
class QLabel;
class QPushButton;

// The about box: the program's title and version, the dealer's contact data and a
// copyright warning. It closes with OK, Escape or its close box.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);

    // Opens a new about box, modal to parent, without waiting for it; it deletes itself
    // when it closes. Closing it never ends the program.
    static AboutDialog* openFor(QWidget* parent);

    // "Version: 4.0.10": the revision with at least two digits.
    static QString versionLine(const startup::Version& version);
    // "Authorized Distributor:" (unless the name is the maker's own), the dealer's name,
    // "Email: ..." and "Web: ...", lines joined by CR LF.
    static QString dealerBlock(const DealerSettings& dealer);

    static inline const QString WarningText = QStringLiteral(
        "This program is protected by copyright. You may not copy, sell or pass it on, in whole "
        "or in part, without the written permission of its maker.");

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void load();

    QLabel* m_title;
    QLabel* m_version;
    QLabel* m_dealer;
    QLabel* m_warning;
    QLabel* m_platform;
    QPushButton* m_ok;
};
