#include "base/folder_watch.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "base/module_pin.h"

namespace {
constexpr DWORD WatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
constexpr SIZE_T WatchStackSize = 64 * 1024;

// Shared by the asking threads and the watch thread; every field but Changes under Lock.
SRWLOCK Lock = SRWLOCK_INIT;
std::string Folder;           // the folder watched (or handed over); empty for none
uint32_t FolderSerial = 0;    // which arming Folder belongs to
HANDLE Handed = nullptr;      // a new arming's notification, not yet taken by the thread
uint32_t HandedSerial = 0;
HANDLE Wake = nullptr;        // auto-reset: Handed holds a notification
bool ThreadStarted = false;
bool Unavailable = false;     // no thread, and none will be tried again
std::atomic<uint32_t> Changes{0};

class LockScope {
public:
    LockScope() { AcquireSRWLockExclusive(&Lock); }
    ~LockScope() { ReleaseSRWLockExclusive(&Lock); }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;
};

DWORD WINAPI WatchThread(void*) {
    HANDLE current = nullptr;
    uint32_t serial = 0;
    for (;;) {
        HANDLE handles[2] = {Wake, current};
        DWORD woken = WaitForMultipleObjects(current ? 2 : 1, handles, FALSE, INFINITE);
        if (woken == WAIT_OBJECT_0) {
            HANDLE next = nullptr;
            {
                LockScope lock;
                next = Handed;
                serial = next ? HandedSerial : serial;
                Handed = nullptr;
            }
            if (next) {
                if (current) FindCloseChangeNotification(current);
                current = next;
            }
            continue;
        }
        if (woken == WAIT_OBJECT_0 + 1) {
            // Stale at once; counted again once armed anew, for a change made before the arming
            // that the new one might not report.
            Changes.fetch_add(1);
            if (FindNextChangeNotification(current)) {
                Changes.fetch_add(1);
                continue;
            }
        }
        // The folder went away or the wait failed: this folder is no longer watched, and the
        // next question arms a watch again (or looks).
        if (current) FindCloseChangeNotification(current);
        current = nullptr;
        {
            LockScope lock;
            if (FolderSerial == serial) Folder.clear();
            if (woken == WAIT_FAILED) Unavailable = true;
        }
        Changes.fetch_add(1);
        if (woken == WAIT_FAILED) return 0;
    }
}

bool StartThread() {
    if (ThreadStarted) return true;
    if (Unavailable) return false;
    Unavailable = true;
    if (!OwnCodeStaysMapped()) return false;
    Wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!Wake) return false;
    HANDLE thread = CreateThread(nullptr, WatchStackSize, WatchThread, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                 nullptr);
    if (!thread) {
        CloseHandle(Wake);
        Wake = nullptr;
        return false;
    }
    // It only counts: let it run as soon as a change is reported, to keep the moment short in
    // which an answer is older than the folder.
    SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
    CloseHandle(thread);
    ThreadStarted = true;
    Unavailable = false;
    return true;
}
}  // namespace

bool WatchFolder(const char* folder, uint32_t& count) {
    if (!folder || !*folder) return false;
    LockScope lock;
    if (!Folder.empty() && Folder == folder) {
        count = Changes.load();
        return true;
    }
    if (!StartThread()) return false;
    HANDLE change = FindFirstChangeNotificationA(folder, FALSE, WatchedChanges);
    if (change == INVALID_HANDLE_VALUE) return false;
    try {
        Folder = folder;
    } catch (...) {
        Folder.clear();
        FindCloseChangeNotification(change);
        return false;
    }
    if (Handed) FindCloseChangeNotification(Handed);
    Handed = change;
    HandedSerial = FolderSerial = FolderSerial + 1;
    SetEvent(Wake);
    Changes.fetch_add(1);
    count = Changes.load();
    return true;
}

uint32_t FolderChanges() { return Changes.load(); }
