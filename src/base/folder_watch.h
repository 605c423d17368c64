#pragma once
#include <windows.h>

#include <atomic>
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
// renew arms the watch anew even when folder is the one watched, moving the count as any
// arming does. Some changes are never reported: the folder renamed or removed and another made
// at its path (the old arming goes on watching the old folder), and folders on network mounts.
// An answer kept on the count alone would then last for the process, so a caller keeps its
// answers for a bounded time too and renews the watch when one ages out; the folder then at
// the path is the one watched.
// False when no watch can be had: this code may be unmapped while the process runs (a thread
// would then be left running in nothing, and nothing may wait for it at unload), the thread
// does not start, or the folder cannot be watched. The caller then looks every time.
// False from then on, for every folder, once the thread has ended or can no longer wait (its
// wait failed because another module closed one of its handles, say): the count moves once
// more, so that every kept answer is looked at again.
//
// The thread holds no reference on the module, allocates nothing and takes the watch's lock
// only to pick up a new folder or to end the watch. It runs until the process ends, when the
// system ends it before any detach notification, or until its wait fails; a library that
// FreeLibrary could unmap never starts it, so detach has no thread to end or wait for (which
// it could not do under the loader lock anyway).
bool WatchFolder(const char* folder, uint32_t& count, bool renew = false);

// The count of reports (and of changes of the folder watched) so far.
uint32_t FolderChanges();

// The watch thread's wait: WaitForMultipleObjects unless a test put its own in place, read
// before each wait.
using WatchWaitFunction = DWORD(WINAPI*)(DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds);
extern std::atomic<WatchWaitFunction> WatchWait;
