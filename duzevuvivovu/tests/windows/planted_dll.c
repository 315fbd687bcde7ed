/* A DLL planted where the program must never look for its music library (the
   working folder, a folder on PATH), in the Windows tests under Wine. Once
   loaded into a process it leaves a marker file beside itself, named as the
   DLL with ".loaded" added (libopenmpt.dll.loaded), and stays loaded; it has
   none of the library's entry points. */
#include <wchar.h>
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH + 16];
    DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return TRUE;
    wcscpy(path + n, L".loaded");
    HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    return TRUE;
}
