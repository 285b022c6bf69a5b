/*
 * Shows a fixed-size, window-modal progress dialog with a 0 to 1000 scale. Cancel rejects the
 * dialog, and the caller reads the result.
 */
#include "keywordwindow/ImportProgressDialog.h"

#include "platform/ui/Named.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using platform::ui::named;

ImportProgressDialog::ImportProgressDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Open/Save File"));
    setWindowModality(Qt::WindowModal);
    auto* label = named(new QLabel(QStringLiteral("Please wait while process file ...")), "titleLabel");
    m_bar = named(new QProgressBar, "progressBar");
    // The scale is in tenths of a percent. For example, 250 shows a quarter.
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setMinimumWidth(320);
    auto* buttons = new QDialogButtonBox;
    m_cancelButton =
        named(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), "cancelButton");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_bar);
    layout->addWidget(buttons);
    // The size is fixed to the layout's size hint, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

void ImportProgressDialog::setProgress(int permille)
{
    // Out-of-range values are clamped. For example, -5 becomes 0 and 1500 becomes 1000.
    m_bar->setValue(std::clamp(permille, 0, 1000));
}

int ImportProgressDialog::progress() const
{
    // Returns the value after clamping, not the raw value the caller passed.
    return m_bar->value();
}
