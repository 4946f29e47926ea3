#pragma once

#include "platform/core/Exception.h"

// Raised by the report engine: an unknown device or function, a file that cannot be written,
// a printer that refused the job, a missing previewer or print dialog.
ORVANTA_DECLARE_EXCEPTION(EReportError, Exception)
