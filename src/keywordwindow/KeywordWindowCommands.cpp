// The keyword window's Keywords commands: add, delete, copy, paste, keyword builder, export.
#include "foundation/ErrorLog.h"
#include "foundation/Project.h"
#include "foundation/TextFiles.h"
#include "keywordwindow/AddKeywordsDialog.h"
#include "keywordwindow/KeywordBuilderHook.h"
#include "keywordwindow/KeywordExport.h"
#include "keywordwindow/KeywordFilterModel.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordImport.h"
#include "keywordwindow/KeywordWindow.h"
#include "keywordwindow/KeywordWindowHost.h"
#include "lookup/ErrorText.h"
#include "platform/SaveFailures.h"
#include "platform/UiServices.h"

#include <QSet>
#include <QTreeWidget>
#include <exception>

namespace {

void logError(const QString& label, const std::exception& e)
{
    ErrorLog::write(label + lookup::errorText(e));
}

QString fold(const QString& s)
{
    return s.toCaseFolded();
}

} // namespace

void KeywordWindow::addKeywordsCommand()
{
    const QPointer<KeywordWindow> alive(this);
    // An open dialog saves once it has closed. A message box of the command may have let
    // the window go.
    if (!addKeywords() && alive && m_loaded)
        saveAfterCommand();
}

void KeywordWindow::deleteKeywordsCommand()
{
    const QPointer<KeywordWindow> alive(this);
    deleteKeywords();
    if (alive && m_loaded)
        saveAfterCommand();
}

void KeywordWindow::copyKeywordsCommand()
{
    copyKeywords();
    // No save of its own, but what a failed save left unsaved is written as after any command.
    saveUnsavedFiles(true);
}

void KeywordWindow::pasteKeywordsCommand()
{
    const QPointer<KeywordWindow> alive(this);
    pasteKeywords();
    if (alive && m_loaded)
        saveAfterCommand();
}

void KeywordWindow::keywordBuilderCommand()
{
    const QPointer<KeywordWindow> alive(this);
    if (!buildKeyword() && alive && m_loaded)
        saveAfterCommand();
}

void KeywordWindow::exportKeywordsCommand()
{
    const QPointer<KeywordWindow> alive(this);
    const QString fileName = exportFileName();
    if (!alive || !m_loaded)
        return;
    // The export's file and the list files written again: one box for what fails of them.
    platform::SaveFailureScope failures;
    if (!fileName.isEmpty())
        exportKeywords(fileName);
    saveUnsavedFiles(true);
}

void KeywordWindow::saveAfterCommand()
{
    if (!m_keywords)
        return;
    // One box for both files when they fail (a full disk).
    platform::SaveFailureScope failures;
    // A running lookup writes the results when it ends; a save now would store its
    // half-finished keywords. A reload that waits (for an import's end) reads results that
    // another run (a scheduled one) has just written: ours, older, would go over them.
    if (m_lookupState == 0 && !m_resetPending)
        noteResultsSave(m_keywords->saveResults());
    noteListSave(m_keywords->save());
}

void KeywordWindow::noteListSave(bool saved)
{
    if (m_keywords && !m_unattended)
        m_unsaved.noteListSave(*m_keywords, saved);
}

void KeywordWindow::noteResultsSave(bool saved)
{
    if (m_keywords && !m_unattended)
        m_unsaved.noteResultsSave(*m_keywords, saved);
}

bool KeywordWindow::saveUnsavedFiles(bool results)
{
    if (!m_keywords || m_unsaved.isEmpty())
        return true;
    platform::SaveFailureScope failures;
    // A run's results are half-finished until it ends; results another run has just written
    // are newer than ours.
    return m_unsaved.saveAgain(*m_keywords, results && m_lookupState == 0 && !m_resetPending);
}

void KeywordWindow::onDeleteKey()
{
    // The key follows the menu item, which is off during a lookup and without a selection.
    if (m_lookupState != 0 || m_grid->selectedRowNumbers().isEmpty())
        return;
    deleteKeywordsCommand();
}

// --- add -------------------------------------------------------------------------------

bool KeywordWindow::addKeywords()
{
    if (m_addDialog) {
        m_addDialog->raise();
        m_addDialog->activateWindow();
        return true;
    }
    // One add at a time: a running import shows its progress instead.
    if (m_import) {
        raiseImportProgress();
        return true;
    }
    AddKeywordsDialog* dialog = nullptr;
    try {
        dialog = new AddKeywordsDialog(this);
        dialog->setKeywordText(QString());
        dialog->setProject(m_project ? *m_project : Project());
        dialog->prepare();
        connect(dialog, &QDialog::finished, this, [this, dialog] { onAddKeywordsFinished(dialog); });
        m_addDialog = dialog;
        dialog->open();
        // Typing goes to the dialog, not to the grid behind it.
        dialog->activateWindow();
        return true;
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_AddKeywords:  "), e);
        m_addDialog = nullptr;
        delete dialog;
        return false;
    }
}

void KeywordWindow::onAddKeywordsFinished(AddKeywordsDialog* dialog)
{
    m_addDialog = nullptr;
    disconnect(dialog, nullptr, this, nullptr);
    // The dialog goes once its own event has returned.
    dialog->deleteLater();
    const QPointer<KeywordWindow> alive(this);
    try {
        switch (dialog->outcome()) {
        case AddKeywordsDialog::OkAction:
            addKeywordRows(KeywordImport::splitLines(dialog->keywordText()));
            break;
        case AddKeywordsDialog::ImportAction:
            // The save follows the import's end.
            startImport(dialog->importFileName(), dialog->separator());
            if (m_import)
                return;
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_AddKeywords:  "), e);
    }
    if (alive && m_loaded)
        saveAfterCommand();
}

void KeywordWindow::addKeywordRows(const QStringList& texts)
{
    if (!m_keywords)
        return;
    try {
        QList<KeywordList::KeywordPtr> added;
        for (const QString& text : texts) {
            // Each text on its own: a repeat or a text the keyword files cannot hold is
            // skipped, and the others still go in.
            try {
                if (KeywordList::KeywordPtr keyword = m_keywords->append(text))
                    added.append(std::move(keyword));
            } catch (const std::exception&) {
            }
        }
        m_table->appendKeywords(added);
        showAddedRows();
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_AddKeywordColToGrid error: "), e);
    }
}

void KeywordWindow::showAddedRows()
{
    if (m_grid->rows() > 1)
        m_grid->selectRow(m_grid->rows() - 1);
    updateUi();
}

// --- delete ----------------------------------------------------------------------------

void KeywordWindow::deleteKeywords()
{
    try {
        const QList<int> selected = m_grid->selectedRowNumbers();
        if (selected.isEmpty() || selected.first() < 1)
            return;
        // The keywords asked about: a lookup's end or a reload may refill the grid while
        // the question is open, and then the rows hold other keywords.
        QStringList texts;
        texts.reserve(selected.size());
        for (int row : selected)
            texts.append(shownText(row));
        const QString projectName = m_projectName;
        const QPointer<KeywordWindow> alive(this);
        const int answer = platform::showMessage(
            QStringLiteral("Are you sure you want to delete selected Keyword(s)?"),
            platform::mb::Question + platform::mb::YesNo, QStringLiteral("Delete Keyword"));
        if (!alive || !m_loaded || answer != platform::mb::AnswerYes)
            return;
        // A window that shows another project now holds none of those keywords.
        if (projectName.compare(m_projectName, Qt::CaseInsensitive) != 0)
            return;
        removeKeywords(texts);
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_DeleteKeywords error :  "), e);
    }
}

void KeywordWindow::removeKeywords(const QStringList& texts)
{
    QSet<QString> wanted;
    wanted.reserve(texts.size());
    // The keywords whose further-match rows go with them. Those rows are known by their mark,
    // not by their text: a keyword of the user's own may read "shoes(1)".
    QSet<QString> bases;
    for (const QString& text : texts) {
        wanted.insert(fold(text));
        if (!m_keywords)
            continue;
        const KeywordList::KeywordPtr keyword = m_keywords->find(text);
        if (keyword && !keyword->isExtraHit())
            bases.insert(fold(text));
        m_keywords->removeWithExtraHits(text);
    }
    // The table rows that go, and the grid rows among them.
    QList<int> tableRows;
    QList<int> rows;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const Keyword& keyword = *m_table->keywordAt(row);
        if (!wanted.contains(fold(keyword.text())) &&
            !(keyword.isExtraHit() && bases.contains(fold(keyword.extraHitOf()))))
            continue;
        tableRows.append(row);
        const QModelIndex shown = m_filter->mapFromSource(m_table->index(row, 0));
        if (shown.isValid())
            rows.append(shown.row() + 1);
    }
    m_table->removeRowList(tableRows);
    if (rows.isEmpty()) {
        updateUi();
        return;
    }
    // The row that followed the last deleted one now stands where that one was counted
    // after the deletions above it.
    const int next = rows.last() - int(rows.size() - 1);
    // The rows have moved: the row number of the listing shown no longer names its keyword.
    m_lastRow = 0;
    m_resultList->clear();
    if (next < m_grid->rows())
        m_grid->selectRow(next);
    else if (m_grid->rows() > 1)
        m_grid->selectRow(1);
    else
        m_grid->clearRowSelection();
    updateUi();
}

// --- copy and paste --------------------------------------------------------------------

void KeywordWindow::copyKeywords()
{
    try {
        const QList<int> selected = m_grid->selectedRowNumbers();
        if (selected.isEmpty() || m_grid->rows() <= 1)
            return;
        QStringList texts;
        texts.reserve(selected.size());
        for (int row : selected)
            texts.append(shownText(row));
        m_copyBuffer = texts;
        if (!texts.isEmpty() && m_host && !m_unattended)
            m_host->setCommandEnabled(Command::PasteKeywords, true);
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAuto_CopyKeywords error :  "), e);
    }
}

void KeywordWindow::pasteKeywords()
{
    // The buffer stays as it is and can be pasted again.
    if (m_copyBuffer && !m_copyBuffer->isEmpty())
        addKeywordRows(*m_copyBuffer);
    updateUi();
}

// --- keyword builder -------------------------------------------------------------------

bool KeywordWindow::buildKeyword()
{
    if (m_builder)
        return true;
    KeywordBuilderHook* hook = KeywordBuilderHook::installed();
    try {
        if (hook && m_keywords) {
            const QPointer<KeywordWindow> alive(this);
            m_builder = hook->open(this, m_keywords, [alive](bool addToList) {
                if (alive)
                    alive->onBuilderFinished(addToList);
            });
            if (m_builder)
                return true;
        }
        updateUi();
    } catch (const std::exception& e) {
        m_builder.reset();
        logError(QStringLiteral("frmAutoBid_BuildKeyword:  "), e);
    }
    return false;
}

void KeywordWindow::onBuilderFinished(bool addToList)
{
    if (!m_builder)
        return;
    // The builder goes at the end, as it may still be inside this call.
    std::unique_ptr<KeywordBuilderSession> session = std::move(m_builder);
    try {
        if (addToList)
            reloadRows();
        updateUi();
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_BuildKeyword:  "), e);
    }
    session.reset();
    if (m_loaded)
        saveAfterCommand();
}

// --- export ----------------------------------------------------------------------------

QString KeywordWindow::exportFileName()
{
    try {
        if (m_grid->rows() <= 1 || m_grid->selectedRowNumbers().isEmpty())
            return {};
        return TextFiles::chooseFile(1, KeywordImport::fileFilter(), QString());
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_Exportkeywords error:  "), e);
        return {};
    }
}

void KeywordWindow::exportKeywords(const QString& fileName)
{
    try {
        QStringList texts;
        texts.reserve(m_grid->rows() - 1);
        for (int row = 1; row < m_grid->rows(); ++row) {
            // A further-match row is no keyword: read back, it would be looked up as one.
            const KeywordList::KeywordPtr keyword = shownKeyword(row);
            if (keyword && !keyword->isExtraHit())
                texts.append(keyword->text());
        }
        KeywordExport::writeFile(fileName, texts);
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_Exportkeywords error:  "), e);
    }
}

// --- unload ----------------------------------------------------------------------------

void KeywordWindow::closeCommandDialogs()
{
    if (AddKeywordsDialog* dialog = m_addDialog) {
        m_addDialog = nullptr;
        disconnect(dialog, nullptr, this, nullptr);
        dialog->hide();
        // It may be inside an event of its own (a file dialog over it): it goes once that
        // has returned, and not with the window.
        dialog->setParent(nullptr);
        dialog->deleteLater();
    }
    m_builder.reset();
}
