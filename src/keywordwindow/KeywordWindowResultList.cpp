// The keyword window's result list: the selected keyword's listing, its own and competitors'
// addresses coloured, and the address of a double-clicked result opened.
#include "foundation/Desktop.h"
#include "foundation/ErrorLog.h"
#include "foundation/Project.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordWindow.h"
#include "lookup/ListingLine.h"
#include "lookup/ResultFiles.h"

#include <QRegularExpression>
#include <QTreeWidget>
#include <cmath>
#include <exception>

namespace {

// The "#" column of the result listing: 400 twips, 15 twips a pixel.
constexpr int kNumberColumnWidth = 400 / 15;

// An address that names its scheme ("https:", "HTTP:", "javascript:"); "host:8080/x" does not.
bool hasScheme(const QString& address)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:(?!\\d+(/|$))"));
    return scheme.match(address).hasMatch();
}

} // namespace

void KeywordWindow::showRanking()
{
    const int row = m_grid->firstSelectedRow();
    if (row < 1)
        return;
    QString keyword = m_grid->text(row, columnPosition(KeywordColumn));
    // A row for a further match shows the listing of the keyword it belongs to.
    if (m_keywords) {
        const KeywordList::KeywordPtr k = m_keywords->find(keyword);
        if (k && k->isExtraHit())
            keyword = k->extraHitOf();
    }
    m_resultList->clear();
    if (m_engineName.isEmpty())
        return;
    QList<QTreeWidgetItem*> items;
    for (const ListingLine& listed : ListingLine::readFile(ResultFiles::listingFile(m_engineName, keyword))) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, QString::number(items.size() + 1));
        item->setText(1, listed.title);
        item->setText(2, listed.address);
        items.append(item);
    }
    m_resultList->addTopLevelItems(items);
    if (!items.isEmpty())
        highlightResultUrls();
}

void KeywordWindow::highlightResultUrls()
{
    try {
        if (!m_project || !m_project->addresses() || m_project->addresses()->isEmpty())
            return;
        const auto& addresses = *m_project->addresses();
        const QBrush normal = m_resultList->palette().brush(QPalette::Text);
        const QBrush own{QColor(255, 0, 0)};
        const QBrush rival{QColor(0, 128, 0)};
        for (int i = 0; i < m_resultList->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = m_resultList->topLevelItem(i);
            const QString url = item->text(2).trimmed();
            const QBrush* brush = &normal;
            for (const TrackedAddress& address : addresses) {
                const QString tracked = address.url().trimmed();
                // An empty text is part of every address; a blank tracked address matches none.
                if (url.isEmpty() || tracked.isEmpty())
                    continue;
                if (url.contains(tracked, Qt::CaseInsensitive) || tracked.contains(url, Qt::CaseInsensitive))
                    brush = address.isCompetitor() ? &rival : &own;
            }
            for (int c = 0; c < 3; ++c)
                item->setForeground(c, *brush);
        }
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmAutoBid_HightLightResultURL: "), e);
    }
}

void KeywordWindow::onResultDoubleClicked()
{
    try {
        if (m_resultList->topLevelItemCount() == 0)
            return;
        QTreeWidgetItem* item = m_resultList->currentItem();
        if (!item)
            return;
        QString address = item->text(2).trimmed();
        if (!hasScheme(address))
            address.prepend(QStringLiteral("http://"));
        Desktop::open(address);
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmAutoBid_lvwRanking_DblClick error :  "), e);
    }
}

void KeywordWindow::layoutResultColumns()
{
    // The shares divide what "#" leaves, so the three columns fit without scrolling.
    const int w = m_resultList->viewport()->width() - kNumberColumnWidth;
    m_resultList->setColumnWidth(0, kNumberColumnWidth);
    m_resultList->setColumnWidth(1, int(std::nearbyint(w * 3 / 5.0)));
    m_resultList->setColumnWidth(2, int(std::nearbyint(w * 2 / 5.0)));
}
