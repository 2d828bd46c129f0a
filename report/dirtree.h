// The report core: the directory tree, the scan that fills it and the writer
// that prints it, shared by both editions of the program.
#pragma once

#include "report/edition.h"
#include "report/records.h"
#include "report/report_run.h"
#include "report/scan.h"
#include "report/writer.h"
