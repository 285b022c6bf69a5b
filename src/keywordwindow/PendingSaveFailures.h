#pragma once

#include "platform/SaveFailures.h"

#include <QList>
#include <QString>

// Files that a lookup's end could not write, kept until one box tells them: the box of the
// window's next run end, or, while held, the box of whoever drives several runs as one
// command.
class PendingSaveFailures
{
public:
    bool isHeld() const { return m_held; }
    void setHeld(bool held) { m_held = held; }

    void add(const QList<platform::FileFailure>& failures, int unlisted, const QString& note);
    QList<platform::FileFailure> take(int* unlisted, QString* note);

    // Adds what is pending to failures and ends them: while held, everything is kept here;
    // otherwise the box shows at once, or with later once the current event has returned
    // (whatever its event loop does then cannot pull the caller away). Returns whether
    // anything failed.
    bool finish(platform::SaveFailureScope& failures, bool later);

private:
    bool m_held = false;
    QList<platform::FileFailure> m_failures;
    int m_unlisted = 0;
    QString m_note;
};
