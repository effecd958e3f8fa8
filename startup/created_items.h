// What an extraction run created, so that a temporary extraction can be
// taken away again. A target's folders and file are noted just before the
// engine writes them, when they do not exist yet: whatever existed before
// the run is never noted and so never deleted.
#pragma once

// Notes every folder on the way to targetPath, and targetPath itself, that
// does not exist now. What an earlier target of the run created exists by
// then, so nothing is noted twice.
void NoteTargetBeforeWrite(const char* targetPath);

// Deletes every noted item, the last noted first, so that a folder's
// contents go before the folder. What cannot be deleted stays and is no
// failure: a file still in use, a folder that holds other files. A folder
// in use is tried again for a short while: a program that has just ended
// may hold its current folder until the system has taken the process down.
// Forgets every item.
void RemoveCreatedItems();

// Forgets every noted item without deleting anything.
void ForgetCreatedItems();

// Platform layer (created_items_win32.cpp, created_items_posix.cpp).
enum class FolderRemoval {
    removed,
    inUse,    // another process has it open, as its current folder say
    refused,  // not empty, gone, or not to be removed
};
// Removes an empty folder.
FolderRemoval RemoveEmptyFolder(const char* path);
// Lets the thread sleep; used between tries on folders in use.
void PauseMilliseconds(unsigned milliseconds);
