/*
 * Builds paths as arena-held parts linked from child to parent, and turns such a chain back into
 * text. Base and Child fill the parts that Make lays out; AppendTo joins one whole chain, while
 * PrintablePaths cuts and extends the text of the last path.
 */
#include "report/path_chain.h"

#include <cstring>
#include <new>

#include "platform/printable.h"

namespace dirgauge {

PathChain* PathChain::Make(Arena& arena, const PathChain* parent, std::size_t length) {
  // One allocation holds the object and, right behind it, its text, which Base or Child must still
  // fill.
  void* storage = arena.Allocate(sizeof(PathChain) + length);
  if (storage == nullptr) return nullptr;
  auto* part = new (storage) PathChain;
  part->parent_ = parent;
  part->length_ = static_cast<std::uint32_t>(length);
  return part;
}

const PathChain* PathChain::Base(Arena& arena, std::string_view text) {
  PathChain* part = Make(arena, nullptr, text.size());
  if (part != nullptr) std::memcpy(part->Text(), text.data(), text.size());
  return part;
}

const PathChain* PathChain::Child(Arena& arena, const PathChain* parent, std::string_view name) {
  PathChain* part = Make(arena, parent, name.size() + 1);
  if (part == nullptr) return nullptr;
  part->Text()[0] = '\\';
  std::memcpy(part->Text() + 1, name.data(), name.size());
  return part;
}

// Filled from the end, so a deep path needs neither recursion nor a list of
// its parts.
void PathChain::AppendTo(std::string& out) const {
  std::size_t total = 0;
  for (const PathChain* part = this; part != nullptr; part = part->parent_) total += part->length_;
  const std::size_t start = out.size();
  out.resize(start + total);
  // For C: and \DOS the total is 6: \DOS lands at offset 2, then C: at 0.
  char* end = out.data() + start + total;
  for (const PathChain* part = this; part != nullptr; part = part->parent_) {
    end -= part->length_;
    std::memcpy(end, part->Text(), part->length_);
  }
}

const std::string& PrintablePaths::Of(const PathChain* path) {
  // Parts match by pointer, not by text. After C:\A\B, a request for C:\D cuts \B and \A and stops
  // at C:.
  while (!parts_.empty() && parts_.back().first != path && parts_.back().first != path->Parent()) {
    text_.resize(parts_.back().second);
    parts_.pop_back();
  }
  if (!parts_.empty() && parts_.back().first == path) return text_;
  if (parts_.empty() && path->Parent() != nullptr) {
    // Not below the last path at all: its whole chain, once.
    std::vector<const PathChain*> chain;
    // Collected child first, hence pushed in reverse.
    for (const PathChain* part = path->Parent(); part != nullptr; part = part->Parent()) chain.push_back(part);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) Push(*it);
  }
  Push(path);
  return text_;
}

void PrintablePaths::Push(const PathChain* part) {
  // The offset is taken before the append, so a later cut there removes exactly this part.
  parts_.emplace_back(part, text_.size());
  const std::size_t start = text_.size();
  text_.append(part->Part());
  ShowControlBytesFrom(text_, start);
}

}  // namespace dirgauge
