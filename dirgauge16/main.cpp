#include "dirgauge16/dirgauge16.h"
#include "platform/host.h"

// The scan goes at most 25 levels deep before its own stack budget stops it,
// so the process stack is ample and no stack of its own is needed.
int main(int argc, char** argv) {
  auto host = dirgauge::NewHost16Platform();
  return dirgauge::RunDirgauge16(*host, argc, argv);
}
