#include "support/CopySocket.h"

#include "platform/SingleInstance.h"

#include <QFile>
#include <QLocalSocket>

namespace testsupport {

bool copyAnswers(const QString& folder)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(platform::SingleInstance::serverName(folder));
    return socket.waitForConnected(1000);
}

int connectionsToCopy(const QString& folder)
{
    // The system's table of local sockets: the copy's end of each connection it accepted
    // bears the copy's address ("@" for the abstract namespace) and the state 03.
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray address = '@' + platform::SingleInstance::serverName(folder).toUtf8();
    int connections = 0;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 8 && fields[7] == address && fields[5] == "03")
            ++connections;
    }
    return connections;
}

} // namespace testsupport
