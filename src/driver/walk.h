#pragma once

#include "driver/mail_parts.h"

namespace js {

// Hands every entry matching the settings' mask_dir + mask_pattern to the
// classifier, and the files of point directories (eight-character names
// with the extension .PNT) when the pattern holds a "*".  A key waiting at
// the terminal, or a stop signal (SIGINT, SIGTERM, SIGHUP; one "! " line),
// ends the walk after the entry in hand.  A directory that cannot be
// searched gives one "! " line (status 4).  A fatal stop ends the walk at
// once and is returned: no further entry is touched.
FatalStop WalkMailDirectory(MailParts& parts);

}  // namespace js
