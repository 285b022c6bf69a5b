#pragma once

#include <QString>

// The main window's project box, as the application object fills and reads it.
class ProjectBox
{
public:
    virtual ~ProjectBox() = default;
    virtual int count() const = 0;
    // 0-based, as the box counts.
    virtual QString item(int index) const = 0;
    virtual void addItem(const QString& name) = 0;
};
