#pragma once

#include <QComboBox>
#include <QElapsedTimer>
#include <QPoint>

// The project box. Its first press opens the list, which would take the second press of a
// double-click: a second press on the list at the same place within the double-click time
// closes the list and counts as a double-click on the box.
class ProjectComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    void showPopup() override;

Q_SIGNALS:
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isSecondPress(const QPoint& globalPosition) const;

    QElapsedTimer m_lastPress;
    QPoint m_lastPressPosition;
    bool m_watchingList = false;
    // The double-click was told from the list; the box's own double-click event that may
    // follow is the same one.
    bool m_toldFromList = false;
};
