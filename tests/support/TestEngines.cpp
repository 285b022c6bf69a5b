#include "support/TestEngines.h"

#include "foundation/RegistryAPI.h"
#include "foundation/modStartUp.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"

#include <QFile>

namespace testsupport {

QString writeTestEngineFile(quint16 port)
{
    QFile templateFile(QStringLiteral(ZO_TEST_SUPPORT_DIR "/engines.template.dat"));
    if (!templateFile.open(QIODevice::ReadOnly))
        qFatal("engines.template.dat is missing");
    QByteArray text = templateFile.readAll();
    text.replace("@PORT@", QByteArray::number(port));

    const QString path = modStartUp::EngineDataFile;
    QString error;
    if (!platform::writeFileAtomically(path, text, &error))
        qFatal("cannot write the test engine file: %s", qPrintable(error));
    platform::IniFile::clearCache();

    RegistryAPI::CreateRegistryKey(RegistryAPI::HKEY_CURRENT_USER, modStartUp::EngineKeyPath);
    RegistryAPI::SetRegistryValue(RegistryAPI::HKEY_CURRENT_USER, modStartUp::EngineKeyPath, engines::Off,
                                  RegistryAPI::REG_SZ, QStringLiteral("0"));
    return path;
}

} // namespace testsupport
