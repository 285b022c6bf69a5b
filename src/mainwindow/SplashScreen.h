#pragma once

#include <QPixmap>
#include <QWidget>

class QTimer;

// The picture shown while the program starts. It stays on top of other windows without
// taking the focus and closes itself after a while, setting the mouse pointer back to the
// default; closed earlier, its timer goes with it. It deletes itself when closed.
class SplashScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int SelfCloseMs = 2500;

    explicit SplashScreen(int selfCloseMs = SelfCloseMs);

    // Centres the window on the screen and shows it.
    void load();
    // Closes the window for good (the self-close timer stops with it).
    void unload();
    bool isUnloaded() const { return m_unloaded; }

    // The artwork, drawn for the window's size.
    static QPixmap artwork(const QSize& size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onSelfCloseTimer();

    QTimer* m_selfClose;
    QPixmap m_artwork;
    bool m_unloaded = false;
};
