// Device numbers as files carry them, from the major and minor numbers the
// host's mount table gives. Each directory reader supplies it.
#pragma once

#include <cstdint>

namespace dirgauge {

// The device number files carry for the device `major`:`minor`, as the
// host's mount table names it.
std::uint64_t DeviceNumber(unsigned major_number, unsigned minor_number);

}  // namespace dirgauge
