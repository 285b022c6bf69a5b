// The settings store: whatever file is found, the store reads it or sets it aside, and a
// value written afterwards reads back. The first byte chooses the key path (they differ in
// letter case and separators, as the store matches them), the rest is the store file.
#include "FuzzEnv.h"
#include "platform/RegistryStore.h"

#include <QFileInfo>

namespace Store = platform::RegistryStore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const QStringList keys{QStringLiteral("Software\\Fuzz Co\\App\\Preference"),
                                  QStringLiteral("software\\fuzz co\\app\\preference"),
                                  QStringLiteral("\\Software\\\\Fuzz Co\\App\\"), QStringLiteral("Software")};
    const QString key = keys.at(data[0] % keys.size());
    fuzzEnv();
    const QString path = Store::storePath();
    testsupport::TestEnv::writeFile(path, fuzzBytes(data + 1, size - 1));

    Store::value(key, QStringLiteral("Proxy"));
    if (const auto notice = Store::takeSetAsideNotice()) {
        // A damaged store was renamed aside, whole, and the store starts empty.
        FUZZ_CHECK(!notice->isEmpty() && QFileInfo::exists(*notice));
        FUZZ_CHECK(!QFileInfo::exists(path));
        FUZZ_CHECK(!Store::keyExists(key));
        QFile::remove(*notice);
    }
    bool ok = false;
    Store::createKey(key, &ok);
    FUZZ_CHECK(ok);
    FUZZ_CHECK(Store::keyExists(key));
    FUZZ_CHECK(Store::setValues(key, {{QStringLiteral("Proxy"), QStringLiteral("proxy.example")},
                                      {QStringLiteral("port"), QStringLiteral("8080")}}));
    FUZZ_CHECK(Store::value(key, QStringLiteral("PROXY")) == QStringLiteral("proxy.example"));
    FUZZ_CHECK(Store::value(key, QStringLiteral("Port")) == QStringLiteral("8080"));
    FUZZ_CHECK(!Store::takeSetAsideNotice());
    return 0;
}
