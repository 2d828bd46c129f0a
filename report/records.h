// The records of the directory tree and the globals the report core shares
// with the drivers.
#pragma once

#include <cstdint>

namespace dirgauge {

// Names are never descended into when they begin with this character: it
// keeps "." and ".." (and hidden directories) out of the tree.
extern const char POINT[2];

// Capacity of the current drive in bytes; set by the driver before the scan.
extern std::int64_t dSize;

// Blanks written before the path of the line being written.
extern std::int32_t LeftIns;

template <class Edition>
struct NextList;

// One directory. `Size` is the bytes of its own files plus the `Size` of
// every child; `relPerc` is its share of the parent's `Size` (0 for the root
// and below an empty parent), `absPerc` its share of the capacity `dSize`.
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
