#pragma once

#include "foundation/Project.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Add Web Site": the one domain list shared by every project (the config folder's
// "zorULs.dat"), in which the user adds and deletes domains and ticks those that belong to
// the project being edited. Opened with open(); after finished, cancelled() says whether
// the user chose OK, and addresses() holds the ticked domains.
class DomainListEditor : public QDialog
{
    Q_OBJECT

public:
    // addresses: the project's addresses (nullopt for a project without any yet); they are
    // ticked, and those missing from the domain list are added to it.
    explicit DomainListEditor(const std::optional<Project::AddressList>& addresses,
                              QWidget* parent = nullptr);

    bool cancelled() const { return m_cancelled; }
    // After OK: the ticked domains in list order; an address the project had keeps its
    // competitor mark. Before OK: what was handed in.
    const std::optional<Project::AddressList>& addresses() const { return m_addresses; }

    // The domain list file.
    static QString listFile();
    // The instruction text above the entry box.
    static QString instructionText();

    void reject() override;

private:
    void load();
    void enableButtons();
    bool validateEntry();
    void addEntry();
    void deleteSelected();
    void saveList();
    void onOk();
    QTreeWidgetItem* findEntry(const QString& text, const QTreeWidgetItem* except = nullptr) const;
    QTreeWidgetItem* appendEntry(const QString& text, bool ticked);

    QLabel* m_instruction = nullptr;
    QLineEdit* m_domainEdit = nullptr;
    QPushButton* m_addButton = nullptr;
    QTreeWidget* m_domainList = nullptr;
    QPushButton* m_deleteButton = nullptr;

    std::optional<Project::AddressList> m_addresses;
    Project::AddressList m_original;
    bool m_cancelled = false;
};
