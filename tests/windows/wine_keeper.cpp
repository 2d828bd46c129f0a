// Stays until it is ended. While one Windows program runs, Wine keeps its
// own service processes running; without one they start anew with every
// program and hold the program's output open for seconds after it ends. The
// tests' Wine prefix runs this for as long as the tests do.
//
// It writes "ready" once it runs: Wine starts a program only when the
// prefix's session has booted, so from then on the tests' programs start
// without that wait.
#include <windows.h>

#include <cstdio>

int main() {
  std::puts("ready");
  std::fflush(stdout);
  Sleep(INFINITE);
  return 0;
}
