#pragma once
// Programme type (PTY) names. The same 5-bit code means different things in
// Europe (RDS) and North America (RBDS): 4 is Sport in one and Talk in the
// other. Which table applies is the listener's choice, as on a radio sold
// for either market.

#include <QString>

enum class TPtyTable { Rds, Rbds };

// The name of a programme type 0..31 in a table; empty for a code that
// table leaves unassigned or that is out of range.
QString PtyName(int pty, TPtyTable table);
