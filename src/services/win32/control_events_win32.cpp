#include "services/win32/control_events_win32.h"

#include <windows.h>

#include <atomic>

#include "services/host/exit_status.h"

namespace deadkeys {

namespace {

constexpr int kSigInt = 2;
constexpr int kSigHup = 1;
constexpr int kSigTerm = 15;

// The lock is recursive for the main thread (a held step may call another) and is never
// given back by the handler, which ends the process while holding it.
CRITICAL_SECTION& Lock() {
  static CRITICAL_SECTION lock;
  static const bool initialised = (InitializeCriticalSection(&lock), true);
  (void)initialised;
  return lock;
}

std::wstring cleanup_file;  // guarded by Lock()
bool cleanup_recorded = false;
std::atomic<void (*)()> restore_console{nullptr};

BOOL WINAPI OnControlEvent(DWORD event) {
  EnterCriticalSection(&Lock());
  if (cleanup_recorded) DeleteFileW(cleanup_file.c_str());
  if (void (*restore)() = restore_console.load()) restore();
  // TerminateProcess, not ExitProcess: the main thread may hold a lock of the C runtime that
  // an orderly exit would wait for.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(ExitStatusForControlEvent(event)));
  return TRUE;
}

}  // namespace

int ExitStatusForControlEvent(unsigned long event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return SignalExitStatus(kSigInt);
    case CTRL_CLOSE_EVENT:
      return SignalExitStatus(kSigHup);
    default:
      return SignalExitStatus(kSigTerm);
  }
}

void InstallControlHandler() {
  static bool installed = SetConsoleCtrlHandler(OnControlEvent, TRUE) != 0;
  (void)installed;
}

bool SetControlCleanupFile(const std::wstring& path) {
  ControlEventsHeld held;
  if (cleanup_recorded) return false;
  cleanup_file = path;
  cleanup_recorded = true;
  return true;
}

void ClearControlCleanupFile() {
  ControlEventsHeld held;
  cleanup_recorded = false;
  cleanup_file.clear();
}

void SetControlRestore(void (*restore)()) { restore_console.store(restore); }

ControlEventsHeld::ControlEventsHeld() { EnterCriticalSection(&Lock()); }

ControlEventsHeld::~ControlEventsHeld() { LeaveCriticalSection(&Lock()); }

}  // namespace deadkeys
