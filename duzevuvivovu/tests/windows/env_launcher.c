/* Starts a Windows program with some environment variables set for it, in
   the Windows tests under Wine (Wine sets APPDATA, ProgramFiles, PATH and
   the like from its own settings, not from the Linux environment):

       env-launcher NAME=VALUE ... -- program arguments...

   The program gets this process's standard handles; the launcher waits for
   it and ends with its exit code (127 when it cannot be started). */
#include <stdio.h>
#include <wchar.h>
#include <windows.h>
#include <shellapi.h>

int main(void) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return 127;
    int i = 1;
    for (; i < argc && wcscmp(argv[i], L"--") != 0; ++i) {
        wchar_t* eq = wcschr(argv[i], L'=');
        if (!eq) return 127;
        *eq = L'\0';
        SetEnvironmentVariableW(argv[i], eq + 1);
    }
    if (i + 1 >= argc) return 127;
    /* The program's command line: the rest of this one after " -- ", as the
       caller quoted it. */
    wchar_t* rest = wcsstr(GetCommandLineW(), L" -- ");
    if (!rest) return 127;
    rest += 4;

    STARTUPINFOW si = {0};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {0};
    if (!CreateProcessW(NULL, rest, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) return 127;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 127;
    GetExitCodeProcess(pi.hProcess, &code);
    return (int)code;
}
