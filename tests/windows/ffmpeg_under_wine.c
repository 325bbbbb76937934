/* A stand-in ffmpeg.exe for the tests under Wine: Debian ships no Windows
   build of ffmpeg, so this Windows program runs the system's own through
   Wine's call for starting a Unix program, with its arguments, and ends with
   its exit code. That call gives the Unix program none of this one's
   standard input, so a picture stream on the pipe ("pipe:0") is read to its
   end into a file first, which ffmpeg then reads instead. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

typedef LONG(CDECL* UnixSpawn)(char* const argv[], int wait);

int main(int argc, char** argv) {
  UnixSpawn spawn = (UnixSpawn)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"), "__wine_unix_spawnvp");
  if (spawn == NULL) {
    fputs("ffmpeg.exe: this stand-in runs only under Wine\n", stderr);
    return 127;
  }
  char** args = calloc((size_t)argc + 1, sizeof *args);
  args[0] = "/usr/bin/ffmpeg";
  char input[64] = "";
  for (int i = 1; i < argc; ++i) {
    args[i] = argv[i];
    if (strcmp(argv[i], "pipe:0") != 0) continue;
    snprintf(input, sizeof input, "ffmpeg-stand-in-%lu.raw", (unsigned long)GetCurrentProcessId());
    FILE* out = fopen(input, "wb");
    if (out == NULL) return 126;
    static char buffer[1 << 16];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, NULL) && got > 0)
      fwrite(buffer, 1, got, out);
    fclose(out);
    args[i] = input;
  }
  const int code = (int)spawn(args, 1);
  if (input[0] != '\0') remove(input);
  return code;
}
