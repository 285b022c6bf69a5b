#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QLabel;
class QProgressBar;
class QStatusBar;

// The main window's status bar: the panels by key ("Description", "KeywordCount",
// "AutoRun") and the lookup's progress bar between the first two.
class StatusPanels : public QObject
{
    Q_OBJECT

public:
    explicit StatusPanels(QStatusBar* bar);

    QLabel* panel(const QString& key) const { return m_panels.value(key); }
    QString text(const QString& key) const;
    void setText(const QString& key, const QString& text);
    // "Progress" is the progress bar.
    void setVisible(const QString& key, bool visible);

    QProgressBar* progressBar() const { return m_progressBar; }

private:
    void addPanel(const QString& key, int stretch, int minimumWidth);

    QStatusBar* m_bar;
    QHash<QString, QLabel*> m_panels;
    QProgressBar* m_progressBar = nullptr;
};
