/*
 * Gives two namespace-wide integers their storage and starting value, zero.
 */
#include "report/records.h"

namespace dirgauge {

const char POINT[2] = ".";
std::int64_t dSize = 0;
std::int32_t LeftIns = 0;

}  // namespace dirgauge
