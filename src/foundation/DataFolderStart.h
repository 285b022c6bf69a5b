#pragma once

#include "platform/SingleInstance.h"

#include <QString>
#include <memory>

// What start-up checks of the program folder before the main window loads.
namespace startup {

// Claims the program folder for this copy, once a copy that is closing has ended. Returns
// the claim to keep for the whole run, or none when this start ends; endStatus is then what
// the program returns: 0 when the copy that holds the folder came forward, 1 when the folder
// could not be claimed (the user is told why).
std::unique_ptr<platform::SingleInstance> claimDataFolder(int& endStatus,
                                                          const platform::SingleInstance::Waits& waits = {});

// Whether the program folder can be written. When it cannot, the user is told (the folder
// named) and the program goes on with what it can read; every save then tells its own failure.
bool checkDataFolderWritable();
// The answer of the last check; true before any.
bool dataFolderWritable();

} // namespace startup
