// The entry that makes the IDE's Add-In Manager offer the add-in.
#pragma once

// Writes the entry when it is missing; true only when it was written now.
bool RegisterAddIn();
bool IsAddInEntryMissing();
