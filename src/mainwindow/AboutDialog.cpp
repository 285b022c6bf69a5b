/*
 * Builds the About box: an icon beside a column of plain-text labels for the title, version,
 * dealer contact and warning, with a platform line and an OK button below. The constructor lays
 * out the widgets, then load fills in the texts from the startup values and the dealer settings,
 * logging an error instead of failing when the settings are missing. openFor shows the box
 * window-modal and lets it delete itself when it is closed. paintEvent draws a horizontal gradient
 * behind the widgets.
 */
#include "mainwindow/AboutDialog.h"

#include "foundation/DealerSettings.h"
#include "foundation/ErrorLog.h"
#include "mainwindow/AppIcon.h"
#include "platform/AppError.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel* plainLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Dealer values come from a settings file: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // The texts can be selected and copied with the mouse, but not edited or followed as links.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    // Only the main window's close ends the program, never this box.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("pictureLabel"));
    picture->setPixmap(appicon::pixmap(96));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    m_title = plainLabel(this, QStringLiteral("titleLabel"));
    QFont titleFont = m_title->font();
    // Example: a 9 pt default font becomes 14.4 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_version = plainLabel(this, QStringLiteral("versionLabel"));
    m_dealer = plainLabel(this, QStringLiteral("dealerLabel"));
    m_warning = plainLabel(this, QStringLiteral("warningLabel"));
    QFont small = m_warning->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_warning->setFont(small);
    m_platform = plainLabel(this, QStringLiteral("platformLabel"));
    m_platform->setText(QStringLiteral("For Windows 95/98/2000/NT"));
    m_platform->setFont(small);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("okButton"));
    // Default and auto-default, so pressing Enter accepts the box.
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->setSpacing(8);
    text->addWidget(m_title);
    text->addWidget(m_version);
    text->addSpacing(6);
    text->addWidget(m_dealer);
    text->addSpacing(6);
    text->addWidget(m_warning);
    text->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(20);
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(text, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_platform, 1, Qt::AlignVCenter);
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->addLayout(top, 1);
    layout->addSpacing(10);
    layout->addLayout(bottom);

    // The texts are filled in before sizing, so the height computed below fits the wrapped texts.
    load();
    setMinimumWidth(460);
    // The wrapped texts are measured at the width the box gets, so no empty band is left
    // above OK.
    const int width = std::max(460, sizeHint().width());
    // totalHeightForWidth gives the height the wrapped labels need at that width; without
    // height-for-width, the size hint's height is used.
    resize(width, layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : sizeHint().height());
}

void AboutDialog::load()
{
    try {
        setWindowTitle(QStringLiteral("About ") + startup::appTitle);
        m_title->setText(startup::appTitle);
        m_version->setText(versionLine(startup::appVersion()));
        // A missing settings object skips the dealer and warning texts; the title and version set
        // above stay.
        if (!startup::dealerSettings)
            throw platform::AppError(platform::err::ObjectNotSet);
        m_dealer->setText(
            dealerBlock(*startup::dealerSettings).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        m_warning->setText(WarningText);
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("frmAbout_Form Load error:  ") + e.description());
    }
}

AboutDialog* AboutDialog::openFor(QWidget* parent)
{
    auto* dialog = new AboutDialog(parent);
    // The returned pointer is valid only until the box is closed, because finished queues its
    // deletion.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // open shows the box window-modal and returns at once.
    dialog->open();
    dialog->activateWindow();
    return dialog;
}

QString AboutDialog::versionLine(const startup::Version& version)
{
    return QStringLiteral("Version: %1.%2.%3")
        .arg(version.major)
        .arg(version.minor)
        .arg(version.revision, 2, 10, QLatin1Char('0'));
}

QString AboutDialog::dealerBlock(const DealerSettings& dealer)
{
    QString block;
    // The distributor heading appears only when the dealer name lacks a fixed name, matched
    // case-sensitively; with name N, e-mail E and address W the block reads "Authorized
    // Distributor:\r\nN\r\nEmail: E\r\nWeb: W".
    if (!dealer.dealerName().contains(QStringLiteral("Nurvo Loramid"), Qt::CaseSensitive))
        block += QStringLiteral("Authorized Distributor:\r\n");
    block += dealer.dealerName() + QStringLiteral("\r\nEmail: ") + dealer.dealerEmail() +
             QStringLiteral("\r\nWeb: ") + dealer.dealerUrl();
    return block;
}

void AboutDialog::paintEvent(QPaintEvent* event)
{
    // A light wash behind the texts, darker towards the picture's side.
    QPainter painter(this);
    // The gradient runs left to right across the box's width: a fixed light blue at the left edge
    // fades into the window colour at 35% and stays that colour to the right edge.
    QLinearGradient wash(0, 0, width(), 0);
    const QColor base = palette().color(QPalette::Window);
    wash.setColorAt(0, QColor(0xd8, 0xe8, 0xf6));
    wash.setColorAt(0.35, base);
    painter.fillRect(rect(), wash);
    // Called after the fill, so the wash lies under whatever the base class paints.
    QDialog::paintEvent(event);
}
