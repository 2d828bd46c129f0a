// An output that keeps blocks in memory, for hosts whose own writes need no
// more than that: up to a capacity (none at all for a host that sends each
// block at once), and the rest of a block the host took only part of.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace dirgauge {

class KeepingOutput final : public BlockOutput {
 public:
  // One attempt at sending `size` bytes, as a write to the host makes it.
  using Send = std::function<WriteOutcome(const char* data, std::size_t size)>;

  KeepingOutput(std::size_t capacity, Send send) : capacity_(capacity), send_(std::move(send)) {}

  // At most kMostKept.
  void SetCapacity(std::size_t capacity) { capacity_ = capacity; }

  Handed Hand(const char* data, std::size_t size) override {
    if (kept_.size() + size <= capacity_) {
      kept_.append(data, size);
      return {true, {}};
    }
    const Delivery first = Flush();
    if (!first.complete) return {false, first};
    kept_.assign(data, size);
    if (size <= capacity_) return {true, first};
    // No room at all: the block goes at once.
    const Delivery now = Flush();
    return {true, {first.sent + now.sent, now.error, now.complete}};
  }

  Delivery Flush() override {
    if (kept_.empty()) return {};
    const WriteOutcome outcome = send_(kept_.data(), kept_.size());
    kept_.erase(0, outcome.written);
    return {outcome.written, outcome.error, kept_.empty()};
  }

  void Drop() override { kept_.clear(); }

  // Bytes kept and not yet sent.
  std::size_t Kept() const { return kept_.size(); }

 private:
  std::size_t capacity_;
  Send send_;
  std::string kept_;
};

}  // namespace dirgauge
