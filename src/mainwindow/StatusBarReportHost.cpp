/*
 * Passes report progress and text to the keyword window host, keeping its progress minimum and
 * writing text to the Description panel.
 */
#include "mainwindow/StatusBarReportHost.h"

#include "keywordwindow/KeywordWindowHost.h"

void StatusBarReportHost::setProgressMaximum(int maximum)
{
    m_window.setProgressRange(m_window.progressMinimum(), maximum);
}

void StatusBarReportHost::setProgressValue(int value)
{
    m_window.setProgressValue(value);
}

void StatusBarReportHost::setStatusText(const QString& text)
{
    m_window.setStatusText(QStringLiteral("Description"), text);
}
