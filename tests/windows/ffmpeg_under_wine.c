/* A stand-in ffmpeg.exe for the tests under Wine: Debian ships no Windows
   build of ffmpeg, so this Windows program runs the system's own through
   Wine's call for starting a Unix program, with its arguments, and ends with
   its exit code. That call hands the Unix program none of this one's
   standard streams, and would outlive this one when the recorder stops it
   (setpriv ends it with this one): a stream read from the pipe ("pipe:0")
   is read to its end into a file first, which ffmpeg then reads instead,
   and the output (the last argument: a file, or "pipe:1") is written to a
   file that is copied into place, or to standard output, once ffmpeg has
   succeeded; its messages are copied to standard error as it ends. Those
   files go as this program ends, however it ends. With
   FFMPEG_STAND_IN_FAILS set to an argument it is given, it fails at once
   instead, as an encoder that cannot go on. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

typedef LONG(CDECL* UnixSpawn)(char* const argv[], int wait);

static int Copy(HANDLE from, HANDLE to) {
  static char buffer[1 << 16];
  DWORD got = 0, put = 0;
  while (ReadFile(from, buffer, sizeof buffer, &got, NULL) && got > 0) {
    if (!WriteFile(to, buffer, got, &put, NULL) || put != got) return 0;
  }
  return 1;
}

/* A file in the current folder, removed as its handle closes. */
static HANDLE Scratch(char* name, size_t size, const char* kind) {
  snprintf(name, size, "ffmpeg-stand-in-%lu.%s", (unsigned long)GetCurrentProcessId(), kind);
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, CREATE_ALWAYS,
                     FILE_FLAG_DELETE_ON_CLOSE, NULL);
}

/* Its arguments in UTF-8, as the Unix program takes them. */
static char* Utf8(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, NULL, 0, NULL, NULL);
  char* text = malloc((size_t)n);
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, n, NULL, NULL);
  return text;
}

int wmain(int argc, wchar_t** wide_argv) {
  char** argv = calloc((size_t)argc + 1, sizeof *argv);
  for (int i = 0; i < argc; ++i) argv[i] = Utf8(wide_argv[i]);
  UnixSpawn spawn = (UnixSpawn)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"), "__wine_unix_spawnvp");
  if (spawn == NULL) {
    fputs("ffmpeg.exe: this stand-in runs only under Wine\n", stderr);
    return 127;
  }
  const char* fails = getenv("FFMPEG_STAND_IN_FAILS");
  for (int i = 1; fails != NULL && i < argc; ++i) {
    if (strcmp(argv[i], fails) == 0) {
      fprintf(stderr, "ffmpeg stand-in: told to fail at %s\n", fails);
      return 1;
    }
  }
  if (argc < 2) return 2;
  /* Through a shell, for the messages' file; "-y": the file in place of
     the output exists already. */
  char input[64], output[64], messages[64];
  HANDLE errors = Scratch(messages, sizeof messages, "err");
  if (errors == INVALID_HANDLE_VALUE) return 126;
  enum { kBefore = 4 }; /* the arguments before ffmpeg's own */
  char** args = calloc((size_t)argc + kBefore, sizeof *args);
  args[0] = "/bin/sh";
  args[1] = "-c";
  args[2] = "exec /usr/bin/setpriv --pdeathsig KILL /usr/bin/ffmpeg -y \"$@\" 2>\"$0\"";
  args[3] = messages;
  HANDLE in = INVALID_HANDLE_VALUE;
  for (int i = 1; i < argc; ++i) {
    args[kBefore - 1 + i] = argv[i];
    if (strcmp(argv[i], "pipe:0") == 0) {
      in = Scratch(input, sizeof input, "in");
      if (in == INVALID_HANDLE_VALUE || !Copy(GetStdHandle(STD_INPUT_HANDLE), in)) return 126;
      args[kBefore - 1 + i] = input;
    }
  }
  HANDLE out = Scratch(output, sizeof output, "out");
  if (out == INVALID_HANDLE_VALUE) return 126;
  args[kBefore - 2 + argc] = output;
  int code = (int)spawn(args, 1);
  Copy(errors, GetStdHandle(STD_ERROR_HANDLE));
  if (code != 0) return code;
  HANDLE to = strcmp(argv[argc - 1], "pipe:1") == 0
                  ? GetStdHandle(STD_OUTPUT_HANDLE)
                  : CreateFileW(wide_argv[argc - 1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  SetFilePointer(out, 0, NULL, FILE_BEGIN);
  return to != INVALID_HANDLE_VALUE && Copy(out, to) ? 0 : 126;
}
