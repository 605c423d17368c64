#include "base/folder_watch.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "base/module_pin.h"

std::atomic<WatchWaitFunction> WatchWait{WaitForMultipleObjects};

namespace {
constexpr DWORD WatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
constexpr SIZE_T WatchStackSize = 64 * 1024;

enum class WatchState { NotStarted, Running, Ended };

// Shared by the asking threads and the watch thread; every field but Changes under Lock.
SRWLOCK Lock = SRWLOCK_INIT;
std::string Folder;           // the folder watched (or handed over); empty for none
uint32_t FolderSerial = 0;    // which arming Folder belongs to
HANDLE Handed = nullptr;      // a new arming's notification, not yet taken by the thread
uint32_t HandedSerial = 0;
HANDLE Wake = nullptr;        // auto-reset; set only when Handed goes from none to a notification
HANDLE Thread = nullptr;      // kept open to see whether the thread still runs
WatchState State = WatchState::NotStarted;  // Ended: no thread, and none will be tried again
std::atomic<uint32_t> Changes{0};

class LockScope {
public:
    LockScope() { AcquireSRWLockExclusive(&Lock); }
    ~LockScope() { ReleaseSRWLockExclusive(&Lock); }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;
};

// Under Lock: nothing is watched from now on, and the count moves so that every kept answer is
// looked at again. The handles the thread waited on are left open: one of them may already be
// closed and its value given to another module's object.
void EndWatch() {
    State = WatchState::Ended;
    Folder.clear();
    if (Handed) FindCloseChangeNotification(Handed);
    Handed = nullptr;
    Changes.fetch_add(1);
}

DWORD WINAPI WatchThread(void*) {
    HANDLE current = nullptr;
    uint32_t serial = 0;
    for (;;) {
        HANDLE handles[2] = {Wake, current};
        const DWORD woken = WatchWait.load()(current ? 2 : 1, handles, FALSE, INFINITE);
        if (woken == WAIT_OBJECT_0) {
            HANDLE next = nullptr;
            {
                LockScope lock;
                next = Handed;
                Handed = nullptr;
                // Wake is set only with a notification handed over, so a wake without one is
                // not this watch's: its handle now names another object, which may stay set.
                if (!next) {
                    EndWatch();
                    return 0;
                }
                serial = HandedSerial;
            }
            if (current) FindCloseChangeNotification(current);
            current = next;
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
            // The folder went away: it is no longer watched, and the next question arms a
            // watch again (or looks).
            FindCloseChangeNotification(current);
            current = nullptr;
            {
                LockScope lock;
                if (FolderSerial == serial) Folder.clear();
            }
            Changes.fetch_add(1);
            continue;
        }
        // The wait failed (a handle closed by another module of the game) or gave what it never
        // gives for these handles: no later wait could be trusted either.
        LockScope lock;
        EndWatch();
        return 0;
    }
}

// Under Lock.
bool StartThread() {
    if (State == WatchState::Running) return true;
    if (State == WatchState::Ended) return false;
    State = WatchState::Ended;
    if (!OwnCodeStaysMapped()) return false;
    Wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!Wake) return false;
    Thread = CreateThread(nullptr, WatchStackSize, WatchThread, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!Thread) {
        CloseHandle(Wake);
        Wake = nullptr;
        return false;
    }
    // It only counts: let it run as soon as a change is reported, to keep the moment short in
    // which an answer is older than the folder.
    SetThreadPriority(Thread, THREAD_PRIORITY_HIGHEST);
    State = WatchState::Running;
    return true;
}

// Under Lock, the thread started. One that ended without saying so (ended by another module,
// or its handle closed by one) is taken as gone.
bool ThreadRuns() {
    if (WaitForSingleObject(Thread, 0) == WAIT_TIMEOUT) return true;
    EndWatch();
    return false;
}
}  // namespace

bool WatchFolder(const char* folder, uint32_t& count, bool renew) {
    if (!folder || !*folder) return false;
    LockScope lock;
    if (State == WatchState::Ended) return false;
    if (State == WatchState::Running && !ThreadRuns()) return false;
    if (!renew && !Folder.empty() && Folder == folder) {
        count = Changes.load();
        return true;
    }
    if (!StartThread()) return false;
    HANDLE change = FindFirstChangeNotificationA(folder, FALSE, WatchedChanges);
    if (change == INVALID_HANDLE_VALUE) {
        // A renewal that fails: the old arming may watch a folder no longer at this path.
        if (!Folder.empty() && Folder == folder) {
            Folder.clear();
            Changes.fetch_add(1);
        }
        return false;
    }
    try {
        Folder = folder;
    } catch (...) {
        Folder.clear();
        FindCloseChangeNotification(change);
        return false;
    }
    const bool wakeThread = !Handed;
    if (Handed) FindCloseChangeNotification(Handed);
    Handed = change;
    HandedSerial = FolderSerial = FolderSerial + 1;
    if (wakeThread && !SetEvent(Wake)) {
        EndWatch();
        return false;
    }
    Changes.fetch_add(1);
    count = Changes.load();
    return true;
}

uint32_t FolderChanges() { return Changes.load(); }
