// The POSIX host reads sizes, inode numbers and capacities through the
// large-file interfaces (the build sets _FILE_OFFSET_BITS=64). Where they
// are 32-bit, stat, readdir and statvfs fail with EOVERFLOW on a file of
// 2 GiB, a large inode number or a large drive, and an entry would drop out
// of the report; such a build must not happen at all.
#pragma once

#include <sys/statvfs.h>
#include <sys/types.h>

static_assert(sizeof(off_t) == 8, "file sizes need the large-file interfaces (_FILE_OFFSET_BITS=64)");
static_assert(sizeof(ino_t) == 8, "inode numbers need the large-file interfaces (_FILE_OFFSET_BITS=64)");
static_assert(sizeof(fsblkcnt_t) == 8, "drive capacities need the large-file interfaces (_FILE_OFFSET_BITS=64)");
