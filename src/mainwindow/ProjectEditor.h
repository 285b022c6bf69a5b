#pragma once

#include "foundation/Project.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <memory>

class AddressListWidget;
class DomainListEditor;
class EngineTable;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// "Project": creates a project or edits one (name, addresses and competitors, links to
// scan, engines, scheduler, report mail). The editor works on a copy; the opener's project
// receives the values only once the project file has been written. Opened with open();
// after finished, cancelled() says whether the project was saved.
class ProjectEditor : public QDialog
{
    Q_OBJECT

public:
    enum Tab { DetailsTab = 0, EnginesTab = 1, SchedulerTab = 2, ReportTab = 3 };

    // project: the opener's project, a new one (empty name) for a new project. engines:
    // the engine catalogue (may be null: no engines to offer). projectNames: the names in
    // the project box, which a new project may not take.
    ProjectEditor(std::shared_ptr<Project> project, std::shared_ptr<const EngineTable> engines,
                  const QStringList& projectNames, QWidget* parent = nullptr);

    // False after OK (the project is saved), true after Cancel or the close box.
    bool cancelled() const { return m_cancelled; }
    bool isNewProject() const { return m_newProject; }
    // The domain list editor while it is open (tests and the screenshots reach it here).
    DomainListEditor* domainListEditor() const { return m_domainEditor; }

    void reject() override;

private:
    void buildDetailsTab(QWidget* page);
    void buildEnginesTab(QWidget* page);
    void buildSchedulerTab(QWidget* page);
    void buildReportTab(QWidget* page);
    void load();
    void populateEngines();
    void enableOptions();
    bool validate();
    bool refuse(const QString& message, QWidget* focus, Tab tab);
    void assignToProject();
    QStringList tickedEngines() const;
    void editAddresses();
    void onDomainEditorFinished();
    void deleteAddresses();
    void setCompetitors();
    void toggleCompetitor(QTreeWidgetItem* item);
    void onEngineChanged(QTreeWidgetItem* item, int column);
    void onOk();

    std::shared_ptr<Project> m_target;
    Project m_project;
    std::shared_ptr<const EngineTable> m_engines;
    QStringList m_projectNames;
    bool m_newProject = false;
    bool m_cancelled = false;
    bool m_filling = false;
    QList<QTreeWidgetItem*> m_engineItems; // in the order they were added

    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QComboBox* m_linksCombo = nullptr;
    AddressListWidget* m_addressList = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_competitorButton = nullptr;
    QTreeWidget* m_engineTree = nullptr;
    QCheckBox* m_schedulerCheck = nullptr;
    QDateEdit* m_startDateEdit = nullptr;
    QButtonGroup* m_frequencyGroup = nullptr;
    QCheckBox* m_sendReportCheck = nullptr;
    QLineEdit* m_emailEdit = nullptr;
    QLineEdit* m_ccEdit = nullptr;
    QLineEdit* m_subjectEdit = nullptr;
    QButtonGroup* m_formatGroup = nullptr;
    QCheckBox* m_engineSummaryCheck = nullptr;
    QCheckBox* m_keywordSummaryCheck = nullptr;
    QCheckBox* m_rankingDetailsCheck = nullptr;
    QCheckBox* m_excludeUnrankedCheck = nullptr;
    QPointer<DomainListEditor> m_domainEditor;
};
