/*
 * Decides at start-up whether this copy may use the program folder and whether it can write there.
 * claimDataFolder starts a single-instance claim on the folder. It either returns that claim or
 * tells the user why the start ends, and sets the exit status. checkDataFolderWritable stores its
 * answer in a file-local flag, which dataFolderWritable reports later.
 */
#include "foundation/DataFolderStart.h"

#include "foundation/Startup.h"
#include "platform/AppPaths.h"
#include "platform/SingleInstance.h"
#include "platform/UiServices.h"

namespace startup {

namespace {
// Shared by the functions below; only checkDataFolderWritable changes it.
bool writable = true;
}

std::unique_ptr<platform::SingleInstance> claimDataFolder(int& endStatus,
                                                          const platform::SingleInstance::Waits& waits)
{
    const QString folder = platform::dataRoot();
    auto instance = std::make_unique<platform::SingleInstance>(folder);
    instance->setWaits(waits);
    QString text;
    switch (instance->start()) {
    case platform::SingleInstance::Outcome::First:
    case platform::SingleInstance::Outcome::Unlocked:
        // Either way the folder is now held; the returned pointer is the only owner of the claim,
        // so the caller keeps it for the run.
        return instance;
    case platform::SingleInstance::Outcome::Activated:
        // Another copy came forward, so this start ends quietly with status 0.
        endStatus = 0;
        return nullptr;
    case platform::SingleInstance::Outcome::Unreachable:
        text = QStringLiteral("%1 is already running with the program folder %2, but it does not answer. "
                              "Close it, or end it, and start the program again.")
                   .arg(appTitle, folder);
        break;
    // arg with several arguments replaces every occurrence of each marker, so both %4 get the lock
    // file name.
    case platform::SingleInstance::Outcome::OtherMachine:
        text = QStringLiteral("%1 is running on the computer %2 with the program folder %3, or it ended "
                              "there without removing its lock file %4. Close it there, or delete %4 if "
                              "it no longer runs there, and start the program again.")
                   .arg(appTitle, instance->holderHost(), folder, instance->lockFileName());
        break;
    case platform::SingleInstance::Outcome::Undecided:
        text = QStringLiteral("The program folder %1 is locked by the file %2, which cannot be taken "
                              "over: %3. If %4 is not running with this folder, delete %2 and start "
                              "the program again.")
                   .arg(folder, instance->lockFileName(), instance->lockError(), appTitle);
        break;
    case platform::SingleInstance::Outcome::StillClosing:
        text = QStringLiteral("%1 is closing with the program folder %2 and has not ended yet. Start the "
                              "program again once it has ended.")
                   .arg(appTitle, folder);
        break;
    }
    // Every outcome that breaks out of the switch ends here: message shown, status 1.
    platform::showMessage(text, platform::mb::Exclamation | platform::mb::OkOnly, appTitle);
    endStatus = 1;
    return nullptr;
}

bool checkDataFolderWritable()
{
    const QString folder = platform::dataRoot();
    const QString error = platform::folderWriteError(folder);
    // An empty error text counts as writable; the flag is set before the message so
    // dataFolderWritable already sees it.
    writable = error.isEmpty();
    if (!writable)
        platform::showMessage(
            QStringLiteral("The program folder %1 cannot be written: %2.\r\n\r\nThe projects "
                           "are shown as they are stored, but changes to them cannot be saved.")
                .arg(folder, error),
            platform::mb::Exclamation | platform::mb::OkOnly, appTitle);
    return writable;
}

bool dataFolderWritable()
{
    return writable;
}

} // namespace startup
