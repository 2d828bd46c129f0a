// A platform that hands every call to another one: tests derive from it and
// change only the calls they watch or bend.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace dirgauge::testing {

// Tests bend one call by overriding it in a derived class. The inner platform is held by reference
// and must outlive this object. Calls the inner platform makes on itself don't come back through
// here, so an override sees just what is called on the wrapper.
class ForwardingPlatform : public Platform {
 public:
  explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}

  int FindFirst(std::string_view pattern, ffblk* rec, unsigned attrib) override {
    return inner_.FindFirst(pattern, rec, attrib);
  }
  int FindNext(ffblk* rec) override { return inner_.FindNext(rec); }
  void FindClose(ffblk* rec) override { inner_.FindClose(rec); }
  HostStatus SearchStatus() override { return inner_.SearchStatus(); }
  bool CurrentDirectory(std::string* path) override { return inner_.CurrentDirectory(path); }
  bool DiskFree(int drive, dfree* out) override { return inner_.DiskFree(drive, out); }
  WriteOutcome Write(int handle, const char* data, std::size_t size) override {
    return inner_.Write(handle, data, size);
  }
  // This is the inner platform's own output, so blocks it sends needn't pass through an overridden
  // Write: MemoryPlatform's go straight to its WriteNow.
  BlockOutput& ReportOutput() override { return inner_.ReportOutput(); }
  HandleKind KindOfHandle(int handle) override { return inner_.KindOfHandle(handle); }
  std::string ErrorText(int error) override { return inner_.ErrorText(error); }
  // MemoryPlatform leaves this one to Platform's own version. It is forwarded all the same, since
  // an inner platform may override it.
  HostStatus Prepare() override { return inner_.Prepare(); }
  bool ReaderLeft(int error) override { return inner_.ReaderLeft(error); }
  std::size_t StackLeft() override { return inner_.StackLeft(); }
  int RunWithStack(std::size_t bytes, const std::function<int()>& body) override {
    return inner_.RunWithStack(bytes, body);
  }
  // An inner Exit may leave by throwing, as MemoryPlatform's does with ExitCalled; the exception
  // passes through and the abort isn't reached.
  [[noreturn]] void Exit(int status) override {
    inner_.Exit(status);
    std::abort();  // Exit does not return
  }

 private:
  Platform& inner_;
};

}  // namespace dirgauge::testing
