/*
 * Builds the status bar's labelled panels and progress bar in the constructor and looks panels up
 * by key; an unknown key reads as empty text and is ignored by the setters.
 */
#include "mainwindow/StatusPanels.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

StatusPanels::StatusPanels(QStatusBar* bar) : QObject(bar), m_bar(bar)
{
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setSizeGripEnabled(true);
    // Added in order as permanent widgets: Description first and stretching, then the progress
    // bar, then the two fixed panels.
    addPanel(QStringLiteral("Description"), 1, 120);
    m_progressBar = new QProgressBar(bar);
    m_progressBar->setObjectName(QStringLiteral("lookupProgress"));
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedWidth(160);
    m_progressBar->setMaximumHeight(bar->fontMetrics().height() + 4);
    bar->addPermanentWidget(m_progressBar);
    addPanel(QStringLiteral("KeywordCount"), 0, 110);
    addPanel(QStringLiteral("AutoRun"), 0, 170);
}

void StatusPanels::addPanel(const QString& key, int stretch, int minimumWidth)
{
    auto* label = new QLabel(m_bar);
    label->setObjectName(key);
    label->setMinimumWidth(minimumWidth);
    label->setFrameShape(QFrame::StyledPanel);
    label->setTextFormat(Qt::PlainText);
    m_bar->addPermanentWidget(label, stretch);
    // A repeated key would replace the earlier label in the lookup while that label stays on the
    // bar.
    m_panels.insert(key, label);
}

QString StatusPanels::text(const QString& key) const
{
    const QLabel* label = panel(key);
    return label ? label->text() : QString();
}

void StatusPanels::setText(const QString& key, const QString& text)
{
    if (QLabel* label = panel(key))
        label->setText(text);
}

void StatusPanels::setVisible(const QString& key, bool visible)
{
    if (key == QLatin1String("Progress"))
        m_progressBar->setVisible(visible);
    else if (QLabel* label = panel(key))
        label->setVisible(visible);
}
