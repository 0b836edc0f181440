// The operator's netmail report: at the end of a run that removed at
// least one message, REPORT.TXT is posted as a private netmail from this
// system to itself, addressed to the configured ReportTo, in the netmail
// directory.
#pragma once

#include "ftn/stored_message.h"
#include "platform/host.h"
#include "run/run_record.h"
#include "run/run_settings.h"

namespace js {

// Posts REPORT.TXT (in the home directory) as a private netmail to the
// operator when a netmail directory is configured and something was
// removed.  Called after REPORT.TXT was closed.  The message file is made
// exclusively (never over an existing one); when the directory refuses it
// or no number is free one "! " line is logged.  A
// failed write logs one "! " line and takes the incomplete file away again
// (REPORT.TXT itself stays).  serial_digits gives the MSGID serial; left
// empty, it is drawn from a generator seeded from the clock and the
// message number.
void WriteOperatorReport(Host& host, const RunSettings& settings, RunRecord& record,
                         const HexDigitSource& serial_digits = {});

}  // namespace js
