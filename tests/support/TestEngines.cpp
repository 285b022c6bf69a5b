/*
 * Installs the test engine definitions: it fills the server port into the template, writes the
 * file atomically, drops cached INI data and switches one engine off in the settings store.
 */
#include "support/TestEngines.h"

#include "foundation/Registry.h"
#include "foundation/Startup.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"

#include <QFile>

namespace testsupport {

QString writeTestEngineFile(quint16 port)
{
    QFile templateFile(QStringLiteral(ZO_TEST_SUPPORT_DIR "/engines.template.dat"));
    // A missing template ends the test run at once.
    if (!templateFile.open(QIODevice::ReadOnly))
        qFatal("engines.template.dat is missing");
    QByteArray text = templateFile.readAll();
    // Every @PORT@ in the template is replaced.
    text.replace("@PORT@", QByteArray::number(port));

    const QString path = startup::engineDataFile;
    QString error;
    if (!platform::writeFileAtomically(path, text, &error))
        qFatal("cannot write the test engine file: %s", qPrintable(error));
    // The cache is cleared so later reads load the new file, not a cached older one.
    platform::IniFile::clearCache();

    Registry::createKey(startup::engineKeyPath);
    // The "Local Off" engine is stored with the value "0".
    Registry::setValue(startup::engineKeyPath, engines::Off, QStringLiteral("0"));
    return path;
}

} // namespace testsupport
