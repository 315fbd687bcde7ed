/* Stands in for powershell.exe in the Windows tests: writes what it was
   started with to the file named by DUZE_STANDIN_LOG (UTF-8): one line per
   argument after its own name, then a line "message:" and the value of
   DUZEVUVIVOVU_MESSAGE as it arrived. It runs nothing and shows nothing. */
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>
#include <shellapi.h>

static void put_utf8(FILE* f, const wchar_t* s) {
    int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, NULL, 0, NULL, NULL);
    if (n <= 1) return;
    char* buf = malloc((size_t)n);
    if (!buf) return;
    WideCharToMultiByte(CP_UTF8, 0, s, -1, buf, n, NULL, NULL);
    fwrite(buf, 1, (size_t)n - 1, f);
    free(buf);
}

int main(void) {
    wchar_t log[32768];
    if (!GetEnvironmentVariableW(L"DUZE_STANDIN_LOG", log, 32768)) return 3;
    FILE* f = _wfopen(log, L"wb");
    if (!f) return 4;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv && i < argc; ++i) {
        put_utf8(f, argv[i]);
        fputc('\n', f);
    }
    fputs("message:", f);
    DWORD n = GetEnvironmentVariableW(L"DUZEVUVIVOVU_MESSAGE", NULL, 0);
    if (n > 0) {
        wchar_t* value = malloc(n * sizeof *value);
        if (value && GetEnvironmentVariableW(L"DUZEVUVIVOVU_MESSAGE", value, n)) put_utf8(f, value);
        free(value);
    }
    fclose(f);
    return 0;
}
