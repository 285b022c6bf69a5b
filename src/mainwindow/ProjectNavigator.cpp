/*
 * Turns picks in the left panel's project box and engine tree into the displayed project and
 * engine. A box pick creates a project, announces it, loads it, fills the address view and
 * rebuilds the engine tree, whose first node then goes through showNode as a click would. showNode
 * emits engineChosen or marketChosen, or, while the lookup callback reports a run, keeps the shown
 * node marked. Each showing method catches and logs AppError, which ends that method early.
 */
#include "mainwindow/ProjectNavigator.h"

#include "foundation/DamagedProjectFiles.h"
#include "foundation/ErrorLog.h"
#include "foundation/Project.h"
#include "lookup/EngineTable.h"
#include "mainwindow/LeftPanel.h"
#include "mainwindow/ProjectEngines.h"
#include "platform/AppError.h"

#include <QComboBox>
#include <QTreeWidgetItem>

ProjectNavigator::ProjectNavigator(LeftPanel& panel, QObject* parent) : QObject(parent), m_panel(panel)
{
    // activated is emitted only for user picks, even of the entry already current; selectProject
    // sets the index itself and then calls showSelectedProject directly.
    connect(m_panel.projectBox(), &QComboBox::activated, this, [this](int) { showSelectedProject(); });
    connect(&m_panel, &LeftPanel::nodeChosen, this, &ProjectNavigator::showNode);
}

void ProjectNavigator::selectProject(int index)
{
    m_panel.projectBox()->setCurrentIndex(index);
    showSelectedProject();
}

void ProjectNavigator::showSelectedProject()
{
    try {
        auto project = std::make_shared<Project>();
        project->setName(m_panel.projectBox()->currentText());
        // Announced before load(), so receivers get the project still unread; if load throws, the
        // address view and engine tree are not refreshed.
        Q_EMIT projectChosen(project);
        project->load();
        project->fillAddressView(m_panel);
        showEngines(project);
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("frmMain_cboAccount_Click error: "), e);
    }
    // Also for a project without an engine, whose keyword window does not open.
    DamagedProjectFiles::tellPending();
}

void ProjectNavigator::showEngines(const std::shared_ptr<Project>& project)
{
    try {
        m_panel.clearEngineTree();
        // The tree is cleared first, so a project without engines, or an engine table that gives
        // no names, leaves it empty with no node chosen.
        if (!project || !project->engines() || project->engines()->isEmpty())
            return;
        const std::optional<QStringList> names =
            m_engineTable ? m_engineTable->marketEngineNames() : std::optional<QStringList>();
        if (!names)
            return;
        QTreeWidgetItem* first = m_panel.showEngines(ProjectEngines::byMarket(*names, *project->engines()));
        if (!first)
            throw platform::AppError(platform::err::ObjectNotSet);
        m_panel.selectNodeQuietly(first);
        showNode(first);
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("frmMain_PopulateEngine error: "), e);
    }
}

void ProjectNavigator::showNode(QTreeWidgetItem* node)
{
    try {
        if (m_lookupRunning && m_lookupRunning()) {
            // The displayed engine never changes while its lookup runs. A click marks the
            // clicked node after its choice has been handled here: the shown one is marked
            // again once the click is over.
            m_panel.selectNodeQuietly(m_panel.shownNode());
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (QTreeWidgetItem* shown = m_panel.shownNode())
                        m_panel.selectNodeQuietly(shown);
                },
                Qt::QueuedConnection);
            return;
        }
        if (!m_panel.setShownNode(node))
            return;
        // Engines hang under market nodes, so a node with a parent is an engine named by its text,
        // and a top-level node is a market.
        if (node->parent())
            Q_EMIT engineChosen(node->text(0));
        else
            Q_EMIT marketChosen();
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("frmMain_tvwAccount_NodeClick error: "), e);
    }
}

void ProjectNavigator::showEngine(const QString& engine)
{
    if (QTreeWidgetItem* node = m_panel.engineNode(engine))
        showNode(node);
}
