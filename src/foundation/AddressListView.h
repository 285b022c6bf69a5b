#pragma once

#include <QString>

// The list view that shows a project's addresses (the main window's address list and the
// project editor's); the window that owns it implements this.
class AddressListView
{
public:
    virtual ~AddressListView() = default;
    virtual void clearItems() = 0;
    // One row with key and text the address; icon "Competitor" or "Normal". May throw
    // platform::AppError.
    virtual void addItem(const QString& key, const QString& text, const QString& icon) = 0;
};
