#pragma once
#include <cstdint>

// A watch on the names in one folder (files and folders made, removed or renamed in it, not in
// its subfolders), kept by a thread of its own that blocks on the system's change notification
// and counts each report. An answer about a name in the folder stays right while the count has
// not moved, so a question that finds it unmoved costs nothing but reading it.
//
// True with count set when folder is watched. A call for a folder that is not the one watched
// arms that folder's watch before it reads the count (the thread is started by the first such
// call, never at load), so a look made after the call is right while FolderChanges() still
// gives count: changes after the arming move it, changes before it are seen by the look.
// Watching another folder, or losing this one, moves the count too, since this folder's
// changes go unreported from then on.
// False when no watch can be had: this code may be unmapped while the process runs (a thread
// would then be left running in nothing, and nothing may wait for it at unload), the thread
// does not start, or the folder cannot be watched. The caller then looks every time.
//
// The thread holds no reference on the module, allocates nothing and takes the watch's lock
// only to pick up a new folder. It runs until the process ends, when the system ends it before
// any detach notification; a library that FreeLibrary could unmap never starts it, so detach
// has no thread to end or wait for (which it could not do under the loader lock anyway).
bool WatchFolder(const char* folder, uint32_t& count);

// The count of reports (and of changes of the folder watched) so far.
uint32_t FolderChanges();
