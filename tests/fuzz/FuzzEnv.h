#pragma once

#include "foundation/DamagedProjectFiles.h"
#include "platform/DamagedFile.h"
#include "support/TestEnv.h"

#include <QDir>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// One isolated program folder for the whole fuzzing process.
inline testsupport::TestEnv& fuzzEnv()
{
    static testsupport::TestEnv* env = new testsupport::TestEnv;
    return *env;
}

// Drops what loads kept of damaged files in folder (the copies, the messages waiting), so
// that a long run neither fills the folder nor reads ever more copies at each load.
inline void forgetDamagedFiles(const QString& folder)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (platform::isDamagedFileName(name))
            dir.remove(name);
    }
    DamagedProjectFiles::reset();
}

inline QByteArray fuzzBytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A broken promise: report it and stop, so that libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                    \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)
