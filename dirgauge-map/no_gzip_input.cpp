// A build without zlib: compressed input is refused, with the reason.
#include "dirgauge-map/gzip_input.h"
#include "dirgauge-map/report_error.h"

namespace dgmap {

std::unique_ptr<GzipInput> OpenGzipInput(std::FILE* /*stream*/, std::string_view /*start*/) {
  throw ReportError(1, "a report that is not compressed: this dirgauge-map was built without zlib");
}

}  // namespace dgmap
