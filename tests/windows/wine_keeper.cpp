// Stays until it is ended. While one Windows program runs, Wine keeps its
// own service processes running; without one they start anew with every
// program and hold the program's output open for seconds after it ends. The
// tests' Wine prefix runs this for as long as the tests do.
#include <windows.h>

int main() {
  Sleep(INFINITE);
  return 0;
}
