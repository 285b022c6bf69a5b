#pragma once

#include <QDialog>

class QProgressBar;
class QPushButton;

// The progress of a keyword import, with its Cancel button. It is not modal: the keyword
// window behind it keeps answering (scrolling, selecting) while a large file is imported.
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
