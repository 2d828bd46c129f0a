// The records of the directory tree.
#pragma once

#include <cstdint>

namespace dirgauge {

// Names are never descended into when they begin with this character: it
// keeps "." and ".." (and hidden directories) out of the tree.
inline constexpr char POINT[2] = ".";

template <class Edition>
struct NextList;

// One directory. `Size` is the bytes of its own files plus the `Size` of
// every child; `relPerc` is its share of the parent's `Size` (0 for the root
// and below an empty parent), `absPerc` its share of its run's capacity
// `dSize`.
template <class Edition>
struct TreeTree {
  typename Edition::PathType Path;
  std::int64_t Size;
  typename Edition::Share relPerc;
  typename Edition::Share absPerc;
  NextList<Edition>* next;  // first link of the child list; never null
};

// One link of a child list. Every list ends in exactly one empty link.
template <class Edition>
struct NextList {
  TreeTree<Edition>* branch;
  NextList* nextbranch;
};

}  // namespace dirgauge
