/*
 * Reports a double-click on the project box even when its first press opens the list and the list
 * catches the second press: mousePressEvent stamps each left press, the list's event filter
 * matches the next press against that stamp, and mouseDoubleClickEvent covers double-clicks the
 * box itself gets.
 */
#include "mainwindow/ProjectComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>

void ProjectComboBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_lastPress.start();
        m_lastPressPosition = event->globalPosition().toPoint();
        m_toldFromList = false;
    }
    QComboBox::mousePressEvent(event);
}

void ProjectComboBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !m_toldFromList)
        Q_EMIT doubleClicked();
    m_toldFromList = false;
    event->accept();
}

void ProjectComboBox::showPopup()
{
    QComboBox::showPopup();
    if (!m_watchingList) {
        m_watchingList = true;
        view()->viewport()->installEventFilter(this);
        if (QWidget* container = view()->parentWidget())
            container->installEventFilter(this);
    }
}

bool ProjectComboBox::isSecondPress(const QPoint& globalPosition) const
{
    // A match needs a started timer, no more than the double-click interval since the stamp, and
    // at most the drag distance moved, counted as x plus y.
    return m_lastPress.isValid() && m_lastPress.elapsed() <= QApplication::doubleClickInterval() &&
           (globalPosition - m_lastPressPosition).manhattanLength() <=
               QApplication::styleHints()->startDragDistance();
}

bool ProjectComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && isSecondPress(mouse->globalPosition().toPoint())) {
            // m_toldFromList keeps a following box double-click from signalling again; the cleared
            // timer keeps a third press from matching.
            m_lastPress.invalidate();
            m_toldFromList = true;
            hidePopup();
            Q_EMIT doubleClicked();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
