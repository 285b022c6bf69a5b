#pragma once

#include <QDialog>

class QProgressBar;
class QPushButton;

// The progress of a keyword import, with its Cancel button. It is modal over the window it
// stands on (and so over the main window), which keeps painting while a large file is
// imported but takes no command that could change the list under the import.
// Cancel, Escape and the close box all reject it; its opener ends the import then.
class ImportProgressDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ImportProgressDialog(QWidget* parent = nullptr);

    // The share done, 0 to 1000.
    void setProgress(int permille);
    int progress() const;

private:
    QProgressBar* m_bar;
    QPushButton* m_cancelButton;
};
