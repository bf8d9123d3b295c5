#pragma once

// The front ends are quiet by default: debug and info lines of every category are off, warnings
// and errors stay. An explicit rule wins over that default: QT_LOGGING_RULES, the file named by
// QT_LOGGING_CONF and the user's QtProject/qtlogging.ini. `verbose` (--verbose) turns on the debug
// and info lines of the product's own categories (xingyu.*).
void installLogRules(bool verbose);
