// The engine definitions loader: any file loads or is refused, and every engine it gives
// builds its query address and post body.
#include "FuzzEnv.h"
#include "foundation/Startup.h"
#include "lookup/EngineTable.h"
#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzEnv();
    testsupport::TestEnv::writeFile(startup::engineDataFile, fuzzBytes(data, size));
    platform::IniFile::clearCache();
    EngineTable table;
    if (!table.load())
        return 0;
    for (int i = 1; i <= table.count(); ++i) {
        const Engine& engine = table.engine(i);
        table.queryUrl(engine.name, QStringLiteral("red shoes"));
        table.postBody(i, QStringLiteral("a&b=c"));
    }
    return 0;
}
